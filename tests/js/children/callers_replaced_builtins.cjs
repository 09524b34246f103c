// Everything a caller can ask of ElementJsonFileReference in the small workspace at `uri`, surveyed
// before and after built-ins the module could use were replaced with functions that throw.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');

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
  const getDescriptor = Object.getOwnPropertyDescriptor;
  const putBack = Reflect.defineProperty;
  const defineSetter = Object.prototype.__defineSetter__;
  const defineGetter = Object.prototype.__defineGetter__;
  const saved = [];
  const remember = (object, key) => { saved[saved.length] = { object, key, descriptor: getDescriptor(object, key) }; };
  for (let i = 0; i < replaced.length; i++) {
    for (let k = 0; k < replaced[i][1].length; k++) remember(replaced[i][0], replaced[i][1][k]);
  }
  remember(typed, 'length');
  for (let k = 0; k < setters.length; k++) remember(Object.prototype, setters[k]);
  defineGetter.call(typed, 'length', broken);
  for (let k = 0; k < setters.length; k++) defineSetter.call(Object.prototype, setters[k], broken);
  for (let i = 0; i < replaced.length; i++) {
    for (let k = 0; k < replaced[i][1].length; k++) replaced[i][0][replaced[i][1][k]] = broken;
  }
  let after;
  try {
    after = survey();
  } catch (error) {
    after = 'survey failed: ' + error.stack;
  }
  for (let i = saved.length - 1; i >= 0; i--) {
    if (saved[i].descriptor === undefined) delete saved[i].object[saved[i].key];
    else putBack(saved[i].object, saved[i].key, saved[i].descriptor);
  }
  emit({ before, after });
});
