// Hostile callers: JavaScript values that lead the module's argument descriptions in circles, globals
// replaced with functions that misbehave, and setters on the prototypes that run JavaScript in the
// middle of every result conversion and call back into the module from there. Each case runs in a
// child process (the globals it changes stay there; a crash shows as a failed child) and expects an
// answer or an Error for every call, never a crash.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chainSource, writeSmallWorkspace } from './support/stress.mjs';
import { runChild } from './support/child.mjs';

// JavaScript for a child: calls every function of `calls` with `value` and gives, per call, the code
// and message start of what it threw, or "returned".
const outcomesSource = `
  const outcome = (call, value) => {
    try {
      call(value);
      return 'returned';
    } catch (error) {
      if (!(error instanceof Error)) return 'threw ' + typeof error;
      return (error.code ?? error.name) + ': ' + error.message.slice(0, 36);
    }
  };
  const t = tessaly;
  const calls = {
    'Uri.file': (v) => t.Uri.file(v),
    'QualifierUtils.isMncCode': (v) => t.QualifierUtils.isMncCode('mnc00', v),
    'QualifierUtils.analyzeQualifier': (v) => t.QualifierUtils.analyzeQualifier(v),
    'ProjectDetector.create': (v) => t.ProjectDetector.create(v),
  };
  const outcomes = (value) => Object.fromEntries(Object.entries(calls).map(([name, call]) => [name, outcome(call, value)]));
`;

test('argument values that describe each other in circles end in an Error', () => {
  const { value: out } = runChild(`
    ${outcomesSource}
    // A function whose name is the function itself, and a hundred thousand functions each named by
    // the next: describing one meets the other without any JavaScript running in between.
    const self = function () {};
    Object.defineProperty(self, 'name', { value: self });
    let chain = function () {};
    for (let i = 0; i < 100000; i++) {
      const next = function () {};
      Object.defineProperty(next, 'name', { value: chain });
      chain = next;
    }
    const namedByObject = function () {};
    Object.defineProperty(namedByObject, 'name', { value: { toJSON() { return namedByObject; } } });
    const cyclic = {};
    cyclic.self = cyclic;
    const revoked = Proxy.revocable({}, {});
    revoked.revoke();
    const trapping = new Proxy({}, { get() { throw new Error('trap'); }, ownKeys() { throw Symbol('keys'); } });
    const symbolThrower = { toJSON() { throw Symbol('nope'); } };
    const nameGetter = function () {};
    Object.defineProperty(nameGetter, 'name', { get() { throw 7; } });
    const results = {
      self: outcomes(self), chain: outcomes(chain), namedByObject: outcomes(namedByObject), cyclic: outcomes(cyclic),
      revoked: outcomes(revoked.proxy), trapping: outcomes(trapping), symbolThrower: outcomes(symbolThrower),
      nameGetter: outcomes(nameGetter),
    };
    // JSON.stringify itself replaced: returning objects (described in turn), functions, or itself.
    const original = JSON.stringify;
    JSON.stringify = () => ({});
    results.stringifyObject = outcomes({});
    JSON.stringify = () => JSON.stringify;
    results.stringifyFunction = outcomes({});
    JSON.stringify = 5;
    results.stringifyNumber = outcomes({});
    JSON.stringify = original;
    results.after = tessaly.Uri.file('/still/works').toString();
    emit(results);
  `);
  const stringExpected = 'StringExpected: Failed to convert JavaScript value `';
  for (const name of ['self', 'chain', 'namedByObject', 'stringifyObject', 'stringifyFunction']) {
    for (const [call, outcome] of Object.entries(out[name])) {
      if (call === 'QualifierUtils.isMncCode') assert.match(outcome, /^NumberExpected: /, `${name} ${call}`);
      else assert.equal(outcome, stringExpected, `${name} ${call}`);
    }
  }
  // Exceptions thrown while describing reach the caller: stringify's TypeError for a cycle and a
  // revoked proxy, the trap's Error; values that are not Errors arrive as new Errors.
  assert.equal(out.cyclic['Uri.file'], 'TypeError: Converting circular structure to JSO');
  assert.match(out.revoked['Uri.file'], /^TypeError: /);
  assert.equal(out.trapping['Uri.file'], 'Error: trap');
  assert.match(out.symbolThrower['Uri.file'], /^GenericFailure: /);
  assert.match(out.nameGetter['Uri.file'], /^(PendingException|GenericFailure|StringExpected)|^threw number$/);
  assert.match(out.stringifyNumber['Uri.file'], /^\w+: /);
  for (const name of ['cyclic', 'revoked', 'trapping', 'symbolThrower']) {
    assert.match(out[name]['QualifierUtils.isMncCode'], /^NumberExpected: /, name);
  }
  assert.equal(out.after, 'file:///still/works');
});

test('prototype setters that re-enter the module during every result conversion do not break it', (t) => {
  const root = fs.mkdtempSync(path.join(fs.realpathSync(os.tmpdir()), 'tessaly-setters-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  writeSmallWorkspace(root);
  const uri = `file://${root}`;
  const { value: out } = runChild(`
    ${chainSource}
    const t = tessaly;
    let live = [];
    let reentered = 0;
    let depth = 0;
    // Runs from inside a conversion: reloads everything made so far and drops it; every few times it
    // also collects and walks the workspace again, whose own conversions run the setters once more
    // (one level deep: further down they only count).
    const reenter = () => {
      reentered++;
      for (const object of live) {
        if (object instanceof t.Project) t.Project.reload(object);
        if (object instanceof t.Module) t.Module.reload(object);
        if (object instanceof t.ElementJsonFile) t.ElementJsonFile.reload(object);
      }
      live = [];
      if (depth > 0 || reentered % 8 !== 0) return;
      depth++;
      try {
        globalThis.gc();
        live.push(...chain(${JSON.stringify(uri)}).map((ref) => ref.getElementJsonFile()));
      } finally {
        depth--;
      }
    };
    // Names the module sets on its result objects and indices it sets on its arrays. Each setter
    // re-enters first and then defines the property as a plain assignment would, so results stay whole.
    // ("value" is left out: on Object.prototype it would break the property descriptors Node.js makes.)
    const keys = ['0', '1', '2', '3', 'qualifierType', 'qualifierValue', 'qualifier_type', 'qualifier_value', 'app',
                  'modules', 'srcPath', 'name', 'targets', 'string'];
    for (const key of keys) {
      for (const proto of [Object.prototype, Array.prototype]) {
        Object.defineProperty(proto, key, {
          configurable: true,
          get() { return undefined; },
          set(value) {
            reenter();
            Object.defineProperty(this, key, { value, writable: true, enumerable: true, configurable: true });
          },
        });
      }
    }
    const rounds = [];
    for (let round = 0; round < 20; round++) {
      const detector = t.ProjectDetector.create(${JSON.stringify(uri)});
      const project = t.Project.create(detector, ${JSON.stringify(path.join(root, 'app'))});
      live.push(project);
      const module = t.Module.findAll(project)[0];
      live.push(module);
      const [product] = t.Product.findAll(module);
      // Directories are listed in the system's order: everything per element file is sorted by path.
      const refs = chain(${JSON.stringify(uri)}).sort((a, b) =>
        a.getElementJsonFile().getUri().fsPath.localeCompare(b.getElementJsonFile().getUri().fsPath));
      const file = refs[0].getElementJsonFile();
      live.push(file);
      rounds.push(JSON.stringify({
        projects: t.Project.findAll(detector).length,
        profile: project.getParsedBuildProfile(),
        moduleProfile: module.getParsedBuildProfile(),
        target: product.getCurrentTargetConfig(),
        sources: product.getSourceDirectories().map((u) => u.fsPath.slice(${root.length})),
        qualifiers: t.QualifierUtils.analyzeQualifier('mcc460_mnc00-zh_Hans_CN-vertical-phone-dark-xxldpi'),
        directories: refs.map((r) => r.getElementJsonFile().getElementDirectory().getResourceDirectory().getQualifiers()),
        parsed: file.parse(),
        refs: t.ElementJsonFileReference.findAll(file).map((r) => r.toJsonFormat()),
        chain: refs.map((r) => r.toEtsFormat()),
      }));
    }
    for (const key of keys) {
      delete Object.prototype[key];
      delete Array.prototype[key];
    }
    globalThis.gc();
    emit({ reentered, rounds });
  `, { flags: ['--expose-gc'], guardMs: 300_000 });
  assert.ok(out.reentered > 500, `the setters ran (${out.reentered} times)`);
  const en = [{ qualifier_type: 'LanguageCode', qualifier_value: 'en' }, { qualifier_type: 'RegionCode', qualifier_value: 'US' }];
  const expected = {
    projects: 1,
    profile: { app: {}, modules: [{ name: 'entry', srcPath: './entry' }] },
    moduleProfile: { name: 'entry', targets: [{ name: 'default' }] },
    target: { name: 'default' },
    sources: ['/app/entry/src/main'],
    qualifiers: [
      ['MCC', 'mcc460'], ['MNC', 'mnc00'], ['LanguageCode', 'zh'], ['LanguageCode', 'Hans'], ['RegionCode', 'CN'],
      ['Orientation', 'vertical'], ['DeviceType', 'phone'], ['ColorMode', 'dark'], ['ScreenDensity', 'xxldpi'],
    ].map(([qualifierType, qualifierValue]) => ({ qualifierType, qualifierValue })),
    directories: ['base', 'base', en, en],
    parsed: { string: [{ name: 'app_name', value: 'Tessaly' }, { name: 'desc', value: 'd\u00e9j\u00e0' }] },
    refs: ['$string:app_name', '$string:desc'],
    chain: ['app.string.app_name', 'app.string.desc', 'app.string.app_name', 'app.string.desc'],
  };
  for (const round of out.rounds) assert.deepEqual(JSON.parse(round), expected);
});

test('built-ins replaced after the module loaded do not change what the entries answer or throw', (t) => {
  const root = fs.mkdtempSync(path.join(fs.realpathSync(os.tmpdir()), 'tessaly-builtins-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  writeSmallWorkspace(root);
  const { value: out } = runChild(`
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
      const refs = refsOf(${JSON.stringify(`file://${root}`)});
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
  `);
  assert.equal(out.after, out.before);
  const before = JSON.parse(out.before);
  assert.ok(before.answers.length >= 2);
  assert.deepEqual(before.failures.map((f) => f.slice(0, 2)), [['threw', true], ['threw', true], ['threw', true], ['threw', true]]);
});
