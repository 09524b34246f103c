// The JSON values of the projects in `input.apps` (their profiles, and the parsed content of
// `input.file`), before and after the built-ins a conversion could call were replaced with functions
// that throw, and accessors that throw were put on Object.prototype for the names of the members of
// every object a conversion makes for itself.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');
const { shape } = require('../support/json_shape.cjs');
const { whileReplaced } = require('./replaced_builtins.cjs');

run(async () => {
  const t = tessaly;
  const projects = input.apps.map((app) => t.Project.create(t.ProjectDetector.create('file:///'), app));
  const [module] = t.Module.findAll(projects[0]);
  const [product] = t.Product.findAll(module);
  const file = t.ElementJsonFile.findAll(t.ElementDirectory.from(t.ResourceDirectory.findAll(t.Resource.findAll(product)[0])[0]))[0];
  // Indexed loops and assignments only, and shape, which took what it calls when it was loaded.
  const values = () => {
    const out = [];
    for (let i = 0; i < projects.length; i++) out[i] = shape(projects[i].getParsedBuildProfile());
    out[out.length] = shape(module.getParsedBuildProfile());
    out[out.length] = shape(product.getCurrentTargetConfig());
    out[out.length] = shape(file.parse());
    return out;
  };
  const before = values();
  const OriginalError = Error;
  const broken = () => { throw new OriginalError('a replaced built-in ran'); };
  const replaced = [
    [JSON, ['parse', 'stringify']],
    [String.prototype, ['slice', 'substring', 'substr', 'charCodeAt', 'concat']],
    [Array.prototype, ['push', 'map', 'slice', 'fill', Symbol.iterator]],
    [Function.prototype, ['call', 'apply', 'bind']],
    [Object, ['defineProperty', 'defineProperties', 'create', 'keys', 'setPrototypeOf', 'assign']],
    [Reflect, ['construct', 'apply', 'defineProperty', 'set']],
    [globalThis, ['Array', 'Object', 'String', 'Uint32Array', 'Float64Array']],
  ];
  const accessors = ['up', 'container', 'left', 'index', 'key', 'writable', 'enumerable', 'configurable', 'get', 'set',
    'length'];
  const accessor = { __proto__: null, get: broken, set: broken, configurable: true };
  const defined = [];
  for (let k = 0; k < accessors.length; k++) defined[k] = [Object.prototype, accessors[k], accessor];
  const after = whileReplaced('conversion', broken, replaced, defined, values);
  emit({ before, after });
});
