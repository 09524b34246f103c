// What a caller can observe of the class ElementJsonFileReference itself, apart from the entries it
// finds: its shape (names, lengths, property attributes and their order), how it fails on every kind of
// wrong use, what its instances look like, and that every entry point gives the one class.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import tessaly from './support/load.mjs';
import * as esm from '../../lib/index.mjs';
import { elementWorkspace } from './support/resource_tree.mjs';
import { runChild } from './support/child.mjs';

const { ElementJsonFile, ElementJsonFileReference: C, Uri } = tessaly;

const METHODS = [
  'getElementJsonFile', 'getElementType', 'getFullElementType', 'getNameEnd', 'getNameFullText', 'getNameStart',
  'getNameText', 'getValueEnd', 'getValueFullText', 'getValueStart', 'getValueText', 'toEtsFormat', 'toJsonFormat',
];

/** Own keys of `object` with their attributes (and for functions, name and length). */
function shape(object) {
  return Reflect.ownKeys(object).map((key) => {
    const d = Object.getOwnPropertyDescriptor(object, key);
    const row = [String(key), d.writable, d.enumerable, d.configurable, 'get' in d ? 'accessor' : typeof d.value];
    if (typeof d.value === 'function') row.push(d.value.name, d.value.length);
    else if (key === 'length' || key === 'name') row.push(d.value);
    return row;
  });
}

/** A function's own properties as every function of the class has them. */
const functionShape = (name) => [
  ['length', false, false, true, 'number', 0],
  ['name', false, false, true, 'string', name],
  ['arguments', false, false, false, 'object'],
  ['caller', false, false, false, 'object'],
  ['prototype', true, false, false, 'object'],
];

const unwrapReceiver = 'Failed to unwrap exclusive reference of `ElementJsonFileReference` type from napi value';
const unwrapFile = 'Unwrap value [tessaly::files::element_json_file::ElementJsonFile] from class Reference failed';
const noConstructor = 'Class contains no `constructor`, can not new it!';

/** What `call` throws: [constructor name, message, code, enumerable own keys], or 'returned'. */
function thrown(call) {
  try {
    call();
    return 'returned';
  } catch (e) {
    return [e?.constructor?.name, e?.message, e?.code, Object.keys(e)];
  }
}

test('the package exports, in order, and the class the entry points give', async () => {
  assert.deepEqual(Object.keys(tessaly), [
    'QualifierType', 'ElementDirectory', 'ElementJsonFile', 'Module', 'Product', 'Project', 'ProjectDetector',
    'ElementJsonFileReference', 'Resource', 'ResourceDirectory', 'QualifierUtils', 'Uri',
  ]);
  assert.equal(esm.ElementJsonFileReference, C);
  assert.equal(esm.default.ElementJsonFileReference, C);
  assert.equal(createRequire(import.meta.url)('../../lib/index.cjs').ElementJsonFileReference, C);
  assert.equal((await import('tessaly')).ElementJsonFileReference, C);
});

test('the class: name, length, members in order with their attributes', () => {
  assert.equal(typeof C, 'function');
  assert.equal(Object.getPrototypeOf(C), Function.prototype);
  assert.equal(Object.getPrototypeOf(C.prototype), Object.prototype);
  assert.deepEqual(shape(C), [
    ...functionShape('ElementJsonFileReference'),
    ['findAll', false, false, false, 'function', '', 0],
    ['findAllAsync', false, false, false, 'function', '', 0],
  ]);
  assert.deepEqual(shape(C.prototype), [
    ...METHODS.map((name) => [name, true, true, true, 'function', name, 0]),
    ['constructor', true, false, true, 'function', 'ElementJsonFileReference', 0],
  ]);
  assert.equal(C.prototype.constructor, C);
  assert.deepEqual(shape(C.findAll), functionShape(''));
  assert.deepEqual(shape(C.findAllAsync), functionShape(''));
  for (const name of METHODS) assert.deepEqual(shape(C.prototype[name]), functionShape(name), name);
});

test('the constructor cannot be called, with or without new', () => {
  const error = ['Error', noConstructor, undefined, []];
  class Derived extends C {}
  const cases = [
    () => new C(), () => new C(1, 2), () => C(), () => C.call({}), () => Reflect.construct(C, [], Object),
    () => new Derived(),
  ];
  for (const call of cases) assert.deepEqual(thrown(call), error, String(call));
});

test('findAll: every argument that is not an element file of this module', (t) => {
  const ws = elementWorkspace(t);
  const error = ['Error', unwrapFile, 'InvalidArg', ['code']];
  const notFiles = [
    [], [undefined], [null], [0], ['f.json'], [{}], [[]], [() => {}], [Uri.file('/a')], [ws.elementDirectory],
    [Object.create(ElementJsonFile.prototype)], [ElementJsonFile.prototype], [Symbol('f')], [10n],
  ];
  for (const args of notFiles) {
    assert.deepEqual(thrown(() => C.findAll(...args)), error, String(args[0]));
    assert.deepEqual(thrown(() => C.findAll.call(undefined, ...args)), error);
    assert.deepEqual(thrown(() => new C.findAll(...args)), error);
  }
  // The second argument is not used; a receiver other than the class does not matter.
  const file = ElementJsonFile.create(ws.elementDirectory, ws.tree.write(`${ws.elementRel}/a.json`, '{"s":[{"name":"a","value":"b"}]}'));
  for (const call of [() => C.findAll(file, 'x'), () => C.findAll.call(null, file), () => C.findAll.call(Uri, file)]) {
    const refs = call();
    assert.ok(Array.isArray(refs));
    assert.equal(refs.length, 1);
    assert.ok(refs[0] instanceof C);
  }
});

test('instance methods on receivers that are not references, and called with new', (t) => {
  const ws = elementWorkspace(t);
  const file = ElementJsonFile.create(ws.elementDirectory, ws.tree.write(`${ws.elementRel}/a.json`, '{"s":[{"name":"a","value":"b"}]}'));
  const [ref] = C.findAll(file);
  const illegal = ['TypeError', 'Illegal invocation', undefined, []];
  const receivers = [undefined, null, 1, 'ref', {}, [], Uri.file('/a'), file, C.prototype, Object.create(C.prototype), Object.create(ref), C];
  for (const name of METHODS) {
    const method = C.prototype[name];
    for (const receiver of receivers) assert.deepEqual(thrown(() => method.call(receiver)), illegal, name);
    assert.deepEqual(thrown(() => new method()), ['Error', unwrapReceiver, 'InvalidArg', ['code']], name);
    assert.deepEqual(thrown(() => Reflect.construct(method, [], C)), ['Error', unwrapReceiver, 'InvalidArg', ['code']], name);
    // The right receiver answers, whatever the arguments.
    assert.notDeepEqual(thrown(() => method.call(ref, 1, 2, 3)), illegal);
  }
});

test('instances: plain objects of the class, with no own properties; the file is the very object', (t) => {
  const ws = elementWorkspace(t);
  const file = ElementJsonFile.create(ws.elementDirectory,
    ws.tree.write(`${ws.elementRel}/a.json`, '{"s":[{"name":"a","value":"b"},{"name":"c","value":"d"}]}'));
  const refs = C.findAll(file);
  assert.equal(refs.length, 2);
  assert.equal(Object.getPrototypeOf(refs), Array.prototype);
  assert.deepEqual(Object.keys(refs), ['0', '1']);
  for (const ref of refs) {
    assert.equal(Object.getPrototypeOf(ref), C.prototype);
    assert.ok(ref instanceof C);
    assert.deepEqual(Reflect.ownKeys(ref), []);
    assert.equal(typeof ref, 'object');
    assert.ok(Object.isExtensible(ref));
    assert.equal(ref.getElementJsonFile(), file);
    assert.equal(Object.prototype.toString.call(ref), '[object Object]');
  }
  assert.notEqual(refs[0], refs[1]);
  assert.notEqual(C.findAll(file)[0], refs[0]);
  // Answers of the right type.
  const [ref] = refs;
  for (const name of METHODS.slice(1)) {
    const expected = /Start$|End$/.test(name) ? 'number' : 'string';
    assert.equal(typeof ref[name](), expected, name);
  }
});

test('a worker thread has a class of its own that works there', () => {
  const out = runChild('reference_worker_class.cjs');
  assert.deepEqual(out.value, { message: ['ElementJsonFileReference', 13, unwrapFile], here: 'ElementJsonFileReference' });
});
