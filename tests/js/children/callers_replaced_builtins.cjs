// Everything a caller can ask of ElementJsonFileReference in the small workspace at `uri`, surveyed
// before and after built-ins the module could use were replaced with functions that throw.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');
const { whileReplaced } = require('./replaced_builtins.cjs');

run(async () => {
  const C = tessaly.ElementJsonFileReference;
  const members = Object.keys(C.prototype);
  const stringify = JSON.stringify;
  const OriginalError = Error;
  const apply = Reflect.apply;
  // The survey itself uses no built-in that is replaced below: indexed loops and assignments only.
  const refsOf = (workspaceUri) => {
    const t = tessaly;
    const refs = [];
    const each = (list, visit) => { for (let i = 0; i < list.length; i++) visit(list[i]); };
    each(t.Project.findAll(t.ProjectDetector.create(workspaceUri)), (project) =>
      each(t.Module.findAll(project), (module) =>
        each(t.Product.findAll(module), (product) =>
          each(t.Resource.findAll(product), (resource) =>
            each(t.ResourceDirectory.findAll(resource), (directory) => {
              const elements = t.ElementDirectory.from(directory);
              if (elements !== null) {
                each(t.ElementJsonFile.findAll(elements), (file) =>
                  each(C.findAll(file), (ref) => { refs[refs.length] = ref; }));
              }
            })))));
    return refs;
  };
  const attempt = (call) => {
    try {
      return ['returned', call()];
    } catch (error) {
      return ['threw', error instanceof OriginalError, String(error.message), String(error.code)];
    }
  };
  // Everything a caller can ask of the class: every member of every entry, and the failures.
  const survey = () => {
    const refs = refsOf(input.uri);
    const answers = [];
    for (let i = 0; i < refs.length; i++) {
      const row = [];
      for (let m = 0; m < members.length; m++) {
        const answer = refs[i][members[m]]();
        row[m] = typeof answer === 'object' ? C.findAll(answer).length : answer;
      }
      answers[i] = row;
    }
    return stringify({
      answers,
      failures: [
        attempt(() => C.findAll({})), attempt(() => new C()), attempt(() => apply(C.prototype.getNameText, {}, [])),
        attempt(() => new C.prototype.getNameText()),
      ],
    });
  };
  const before = survey();
  const broken = () => { throw new OriginalError('a replaced built-in ran'); };
  // Every replaced property, to be put back before the result is written (Node.js needs them).
  const typed = Object.getPrototypeOf(Uint32Array.prototype);
  const replaced = [
    [String.prototype, ['slice', 'substring', 'substr', 'charCodeAt', 'concat', 'startsWith', 'endsWith']],
    [Array.prototype, ['push', 'map', 'slice', 'fill', 'forEach', Symbol.iterator]],
    [Function.prototype, ['call', 'apply', 'bind']],
    [Object, ['defineProperty', 'defineProperties', 'create', 'keys', 'setPrototypeOf']],
    [Reflect, ['construct', 'apply', 'defineProperty']],
    [globalThis, ['Error', 'TypeError', 'Uint32Array']],
  ];
  const setters = ['file', 'texts', 'fields', 'count'];
  // As __defineGetter__ and __defineSetter__ define them.
  const getter = { __proto__: null, get: broken, enumerable: true, configurable: true };
  const setter = { __proto__: null, set: broken, enumerable: true, configurable: true };
  const defined = [[typed, 'length', getter]];
  for (let k = 0; k < setters.length; k++) defined[defined.length] = [Object.prototype, setters[k], setter];
  const after = whileReplaced('survey', broken, replaced, defined, survey);
  emit({ before, after });
});
