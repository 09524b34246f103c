// The export surface and the boundary rules shared by every class: `new`, attributes, receivers,
// argument conversion messages and the pending-exception rule.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { runChild, startWorker } from './support/child.mjs';
import tessaly from './support/load.mjs';
import { expectThrows } from './support/errors.mjs';

const { Project, Module, Uri, QualifierUtils, QualifierType, ProjectDetector } = tessaly;

const classes = {
  ProjectDetector: { statics: ['create'], instance: ['getWorkspaceFolder'] },
  Project: {
    statics: ['create', 'findAll', 'reload'],
    instance: ['getBuildProfileContent', 'getBuildProfileUri', 'getParsedBuildProfile', 'getProjectDetector', 'getUri'],
  },
  Module: {
    statics: ['create', 'findAll', 'reload'],
    instance: ['getBuildProfileContent', 'getBuildProfileUri', 'getModuleName', 'getParsedBuildProfile', 'getProject', 'getUri'],
  },
  Product: {
    statics: ['findAll'],
    instance: ['getCurrentTargetConfig', 'getModule', 'getName', 'getResourceDirectories', 'getSourceDirectories'],
  },
  Resource: { statics: ['create', 'findAll'], instance: ['getProduct', 'getUri'] },
  ResourceDirectory: { statics: ['create', 'findAll'], instance: ['getQualifiers', 'getResource', 'getUri'] },
  ElementDirectory: { statics: ['from'], instance: ['getResourceDirectory', 'getUri'] },
  ElementJsonFile: {
    statics: ['create', 'findAll', 'reload'],
    instance: ['getContent', 'getElementDirectory', 'getUri', 'parse'],
  },
  ElementJsonFileReference: {
    statics: ['findAll'],
    instance: [
      'getElementJsonFile', 'getElementType', 'getFullElementType', 'getNameEnd', 'getNameFullText', 'getNameStart',
      'getNameText', 'getValueEnd', 'getValueFullText', 'getValueStart', 'getValueText', 'toEtsFormat', 'toJsonFormat',
    ],
  },
  Uri: {
    statics: ['basename', 'dirname', 'file', 'parse'],
    instance: ['isEqual', 'toString'],
    getters: ['fragment', 'fsPath', 'host', 'password', 'path', 'port', 'query', 'scheme', 'username'],
  },
  QualifierUtils: {
    statics: [
      'analyzeQualifier', 'isColorMode', 'isDeviceType', 'isLanguageCode', 'isMcc', 'isMccCode', 'isMnc', 'isMncCode',
      'isOrientation', 'isRegionCode', 'isScreenDensity',
    ],
    instance: [],
  },
};

test('exports: eleven classes and the QualifierType object', () => {
  assert.deepEqual(Object.keys(tessaly).sort(), [...Object.keys(classes), 'QualifierType'].sort());
  assert.deepEqual(Object.keys(QualifierType), [
    'MCC', 'MNC', 'RegionCode', 'Orientation', 'ScreenDensity', 'ColorMode', 'LanguageCode', 'DeviceType',
  ]);
  for (const [key, value] of Object.entries(QualifierType)) assert.equal(value, key);
});

test('members: static methods are napi_static only, instance members writable, enumerable, configurable', () => {
  for (const [name, { statics, instance, getters = [] }] of Object.entries(classes)) {
    const cls = tessaly[name];
    assert.equal(typeof cls, 'function', name);
    assert.deepEqual(Object.keys(cls), [], `${name} has no enumerable statics`);
    for (const member of statics) {
      const d = Object.getOwnPropertyDescriptor(cls, member);
      assert.ok(d, `${name}.${member}`);
      assert.equal(typeof d.value, 'function');
      assert.deepEqual([d.writable, d.enumerable, d.configurable], [false, false, false], `${name}.${member}`);
    }
    const own = Object.keys(cls.prototype);
    const expected = [...instance, ...getters];
    assert.deepEqual([...own].sort(), [...expected].sort(), `${name}.prototype keys`);
    for (const member of instance) {
      const d = Object.getOwnPropertyDescriptor(cls.prototype, member);
      assert.equal(typeof d.value, 'function');
      assert.deepEqual([d.writable, d.enumerable, d.configurable], [true, true, true], `${name}#${member}`);
    }
    for (const member of getters) {
      const d = Object.getOwnPropertyDescriptor(cls.prototype, member);
      assert.equal(typeof d.get, 'function', `${name}#${member} getter`);
      assert.equal(d.set, undefined);
      assert.deepEqual([d.enumerable, d.configurable], [true, true]);
    }
  }
  // Registration order is the order of the prototype's keys.
  assert.deepEqual(Object.keys(Project.prototype), [
    'getBuildProfileContent', 'getBuildProfileUri', 'getParsedBuildProfile', 'getProjectDetector', 'getUri',
  ]);
  assert.deepEqual(Object.keys(Uri.prototype), [
    'fragment', 'fsPath', 'host', 'isEqual', 'password', 'path', 'port', 'query', 'scheme', 'toString', 'username',
  ]);
});

test('new on any class throws without a code, and factories still work afterwards', () => {
  for (const name of Object.keys(classes)) {
    assert.throws(
      () => new tessaly[name](),
      (e) => e instanceof Error && e.message === 'Class contains no `constructor`, can not new it!' && !('code' in e),
      name,
    );
  }
  const uri = Uri.file('/ws');
  assert.equal(uri.toString(), 'file:///ws');
  assert.ok(uri instanceof Uri);
});

test('receivers: getters give the module message; methods are also guarded by the engine', () => {
  const fsPath = Object.getOwnPropertyDescriptor(Uri.prototype, 'fsPath').get;
  for (const receiver of [{}, 1, undefined, ProjectDetector.create('file:///ws')]) {
    assert.throws(() => fsPath.call(receiver), {
      message: 'Failed to unwrap exclusive reference of `Uri` type from napi value',
    });
  }
  assert.throws(() => fsPath.call(ProjectDetector.create('file:///ws')), { code: 'InvalidArg' });
  // napi_define_class gives prototype methods a receiver check of the engine's own, which runs before
  // the module's code: a plain object as `this` meets the engine's TypeError.
  assert.throws(() => Project.prototype.getUri.call({}), TypeError);
  assert.throws(() => Uri.prototype.toString.call({}), TypeError);
});

test('held and borrowed arguments: messages and statuses', () => {
  const detector = ProjectDetector.create('file:///nowhere-for-tessaly');
  const cases = [
    [() => Project.findAll({}), 'Unwrap value [tessaly::project_detector::ProjectDetector] from class Reference failed'],
    [() => Project.findAll(), 'Unwrap value [tessaly::project_detector::ProjectDetector] from class Reference failed'],
    [() => Project.findAll(Uri.file('/')), 'Unwrap value [tessaly::project_detector::ProjectDetector] from class Reference failed', 'InvalidArg'],
    [() => Module.findAll(detector), 'Unwrap value [tessaly::project::Project] from class Reference failed', 'InvalidArg'],
    [() => Project.reload('x'), 'Failed to recover `Project` type from napi value'],
    [() => Project.reload(), 'Failed to recover `Project` type from napi value'],
    [() => Project.reload(detector), 'Failed to recover `Project` type from napi value', 'InvalidArg'],
    [() => Module.reload({}), 'Failed to recover `Module` type from napi value'],
    [() => Uri.dirname('file:///a'), 'Failed to recover `Uri` type from napi value'],
    [() => Uri.basename({}), 'Failed to recover `Uri` type from napi value'],
  ];
  expectThrows(cases);
});

test('text arguments: only strings, with a description of the offending value', () => {
  const cyclic = {};
  cyclic.self = cyclic;
  const prefix = 'Failed to convert JavaScript value `';
  const cases = [
    [5, 'Number 5 '],
    [undefined, 'Undefined'],
    [null, 'Null'],
    [Symbol('s'), 'Symbol'],
    [10n, 'Unknown'],
    [true, 'Boolean true '],
    [{ a: 1 }, 'Object {"a":1}'],
    [[1, 'x'], 'Object [1,"x"]'],
    [function named() {}, 'function named(..) '],
    [(() => () => {})(), 'function anonymous(..) '],
  ];
  for (const [value, description] of cases) {
    assert.throws(() => Uri.file(value), (e) => {
      assert.equal(e.code, 'StringExpected');
      assert.ok(e.message.startsWith(prefix + description + '`'), `${e.message} for ${String(description)}`);
      return true;
    });
  }
  // What JSON.stringify throws reaches the caller unchanged.
  assert.throws(() => Uri.file(cyclic), (e) => e instanceof TypeError && !('code' in e) && /circular/i.test(e.message));
  const thrown = new RangeError('from toJSON');
  assert.throws(() => Uri.file({ toJSON() { throw thrown; } }), (e) => e === thrown);
  // A thrown non-Error becomes an Error with the status and the thrown value as text.
  assert.throws(() => Uri.file({ toJSON() { throw 'plain'; } }), { code: 'GenericFailure', message: 'plain' });
  // Extra arguments are ignored.
  assert.equal(Uri.file('/ws', 1, 2).toString(), 'file:///ws');
});

test('number arguments: ToUint32 for numbers, NumberExpected otherwise', () => {
  assert.equal(QualifierUtils.isMcc(460), true);
  assert.equal(QualifierUtils.isMcc(460 + 2 ** 32), true);
  assert.equal(QualifierUtils.isMcc(460.9), true);
  assert.throws(() => QualifierUtils.isMcc('7'), (e) => {
    assert.equal(e.code, 'NumberExpected');
    assert.ok(e.message.startsWith('Failed to convert napi value String'), e.message);
    return true;
  });
  assert.throws(() => QualifierUtils.isMncCode('mnc00'), { code: 'NumberExpected' });
  // The first failing argument ends the call before later ones are looked at.
  assert.throws(() => QualifierUtils.isMncCode(1, 'x'), { code: 'StringExpected' });
});

test('the module loads in several worker threads at once and each sees its own objects', async () => {
  const runs = await Promise.all(
    Array.from({ length: 4 }, () => new Promise((resolve, reject) => {
      const worker = startWorker('worker_binding_objects.cjs');
      worker.once('message', resolve);
      worker.once('error', reject);
    })),
  );
  // A path from the root, in this system's own form (on Windows, with backslashes).
  for (const run of runs) assert.deepEqual(run, { last: path.normalize('/w/1999'), projects: 0 });
  assert.equal(Uri.file('/main').fsPath, path.normalize('/main'));
});

test('the native file loaded without the package loader makes no children until the loader has run', () => {
  const workspace = fileURLToPath(new URL('../../examples/workspace', import.meta.url));
  const { value: out } = runChild('bare_native_load.cjs', { input: { workspace } });
  assert.deepEqual(out.before, {
    uri: 'file:///x/y',
    qualifier: true,
    folder: workspace,
    findAll: ['Error', 'GenericFailure', 'The module was loaded without its package entry (lib/index.cjs)'],
    nothingFound: [],
  });
  // The loader hands its JavaScript half over once for the environment, and every load there uses it.
  assert.deepEqual(out.after, { findAll: ['Project', 'Project'], parents: [true, true], profile: 'object' });
});
