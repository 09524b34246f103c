// Shortcuts the binding takes on its way, checked against what the long way gives: one shared hold on
// the file for all the references of a findAll, JSON values converted in place while held and made by
// one JavaScript function from a packed description, texts joined or read in buffers on the stack, a
// constructor read once per array, and wrap entries kept next to the native objects (so objects another
// addon wrapped are told apart without reading their memory). Each case gives the answers the steps
// spelt out one by one would give.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import tessaly from './support/load.mjs';
import { runChild } from './support/child.mjs';
import { expectThrows } from './support/errors.mjs';
import { createRequire } from 'node:module';
import { systemPath } from './support/platform.mjs';

const { shape } = createRequire(import.meta.url)('./support/json_shape.cjs');

const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory, ElementJsonFile,
  ElementJsonFileReference, Uri } = tessaly;

const repoDir = fileURLToPath(new URL('../../', import.meta.url));

/** A workspace with one project, one module, one default target and base/element/<files>. */
function workspace(t, { project = '{ app: {}, modules: [{ srcPath: "./entry" }] }', module, files = {} } = {}) {
  const root = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-shortcut-')));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const write = (rel, text) => {
    fs.mkdirSync(path.dirname(path.join(root, rel)), { recursive: true });
    fs.writeFileSync(path.join(root, rel), text);
  };
  write('ws/app/build-profile.json5', project);
  write('ws/app/entry/build-profile.json5', module ?? '{ targets: [{ name: "default" }] }');
  fs.mkdirSync(path.join(root, 'ws/app/entry/src/main/resources/base/element'), { recursive: true });
  for (const [name, text] of Object.entries(files)) write(`ws/app/entry/src/main/resources/base/element/${name}`, text);
  return root;
}

function chain(root) {
  const [project] = Project.findAll(ProjectDetector.create(`file://${root}/ws`));
  const [module] = Module.findAll(project);
  const [product] = Product.findAll(module);
  const [resource] = Resource.findAll(product);
  const element = ElementDirectory.from(ResourceDirectory.findAll(resource)[0]);
  return { project, module, product, resource, element, files: element ? ElementJsonFile.findAll(element) : [] };
}


const entries = (n, name = (i) => `k${i}`) =>
  `{"string":[${Array.from({ length: n }, (_, i) => `{"name":"${name(i)}","value":"v${i} ✓"}`).join(',')}]}`;

test('one reference kept of a thousand keeps the file alive and its own texts whole', (t) => {
  const root = workspace(t, { files: { 'a.json': entries(1000) } });
  const { value: out } = runChild('reference_keeps_file.cjs', { flags: ['--expose-gc'], env: { TESSALY_ROOT: root } });
  assert.deepEqual(out.whileKept, ['first reference', 'last reference']);
  const text = entries(1000);
  const start = [...text.slice(0, text.indexOf('"k500"'))].length;
  const valueStart = [...text.slice(0, text.indexOf('"v500 ✓"'))].length;
  assert.deepEqual(out.fields, ['"string"', 'string', '"k500"', 'k500', '"v500 ✓"', 'v500 ✓', start, start + 6,
    valueStart, valueStart + 8, 'app.string.k500', '$string:k500', 'a.json']);
  assert.equal(out.fileCollected, true);
});

test('references of one findAll answer for their own entries, groups of another type in between', (t) => {
  const text = '{"string":[{"name":"a","value":"1"},{"name":"b","value":"2"}],"color":[{"name":"c","value":"#fff"}],' +
    '"string":[{"value":"3","name":"d"}],"x":"not a group"}\n{"plural":[{"name":"e","value":"4"}]}';
  const root = workspace(t, { files: { 'a.json': text } });
  const { files: [file] } = chain(root);
  const forms = ElementJsonFileReference.findAll(file).map((r) =>
    [r.getFullElementType(), r.getNameText(), r.getValueText(), r.toJsonFormat(), r.getElementJsonFile() === file]);
  assert.deepEqual(forms, [
    ['"string"', 'a', '1', '$string:a', true],
    ['"string"', 'b', '2', '$string:b', true],
    ['"color"', 'c', '#fff', '$color:c', true],
    ['"string"', 'd', '3', '$string:d', true],
    ['"plural"', 'e', '4', '$plural:e', true],
  ]);
});

test('JSON values: __proto__ is an own data property, a NUL inside a key, integer-like keys', (t) => {
  const profile = '{ app: {}, modules: [{ srcPath: "./entry" }], "__proto__": { isAdmin: true }, "a\\u0000b": 2, ' +
    '"10": 3, "9": 4, b: [5, { "__proto__": null, c: 6 }] }';
  const module = '{ targets: [{ name: "default", "__proto__": { t: 1 }, "x\\u0000": "y" }], "\\u0000": 0 }';
  const root = workspace(t, { project: profile, module, files: { 'a.json': '{ "__proto__": [{ "name": "n", "value": "v" }] }' } });
  const { project, module: mod, product, files: [file] } = chain(root);
  for (const value of [project.getParsedBuildProfile(), project.getParsedBuildProfile()]) {
    // As JSON.parse makes it: the member kept in its place, the prototype untouched.
    assert.deepEqual(Object.keys(value), ['9', '10', '__proto__', 'a\u0000b', 'app', 'b', 'modules']);
    assert.equal(Object.getPrototypeOf(value), Object.prototype);
    assert.equal(value.isAdmin, undefined);
    assert.deepEqual(Object.getOwnPropertyDescriptor(value, '__proto__'),
      { value: { isAdmin: true }, writable: true, enumerable: true, configurable: true });
    assert.equal(value['a\u0000b'], 2);
    assert.equal(Object.getPrototypeOf(value.b[1]), Object.prototype);
    assert.ok(Object.hasOwn(value.b[1], '__proto__'));
    assert.equal(value.b[1].__proto__, null);  // the own member shadows the inherited accessor
    assert.equal(value.b[1].c, 6);
  }
  const parsed = mod.getParsedBuildProfile();
  assert.deepEqual(Object.keys(parsed), ['\u0000', 'targets']);
  const config = product.getCurrentTargetConfig();
  assert.deepEqual(Object.keys(config), ['__proto__', 'name', 'x\u0000']);
  assert.equal(Object.getPrototypeOf(config), Object.prototype);
  assert.equal(config.t, undefined);
  assert.deepEqual(Object.getOwnPropertyDescriptor(config, '__proto__').value, { t: 1 });
  assert.equal(config['x\u0000'], 'y');
  const content = file.parse();
  assert.deepEqual(Object.keys(content), ['__proto__']);
  assert.equal(Object.getPrototypeOf(content), Object.prototype);
  assert.deepEqual(content, JSON.parse('{ "__proto__": [{ "name": "n", "value": "v" }] }'));
});

test('texts longer than the buffers on the stack: arguments, joined reference forms, paths', (t) => {
  const type = 't'.repeat(300);
  const name = `n${'é'.repeat(200)}`;
  const root = workspace(t, { files: { 'a.json': `{"${type}":[{"name":"${name}","value":"v"}]}` } });
  const { files: [file] } = chain(root);
  const [ref] = ElementJsonFileReference.findAll(file);
  assert.equal(ref.toEtsFormat(), `app.${type}.${name}`);
  assert.equal(ref.toJsonFormat(), `$${type}:${name}`);
  assert.equal(ref.getElementType(), type);
  assert.equal(ref.getNameText(), name);
  for (const length of [239, 240, 241, 255, 256, 257, 5000]) {
    const long = `/${'d'.repeat(length)}`;
    assert.equal(Uri.file(long).fsPath, systemPath(long));
    assert.equal(Uri.file(`/ü${'d'.repeat(length)}`).fsPath, systemPath(`/ü${'d'.repeat(length)}`));
    assert.equal(ProjectDetector.create(`file://${long}`).getWorkspaceFolder().fsPath, systemPath(long));
  }
  // A path that is not UTF-8 once decoded still comes out with the replacement character.
  assert.equal(Uri.parse('file:///a%FFb').fsPath, systemPath('/a\uFFFDb'));
});

test('a constructor set up anew while an array is converted serves from the next element on', (t) => {
  const files = {};
  for (let i = 0; i < 5; i++) files[`f${i}.json`] = entries(5);
  const root = workspace(t, { files });
  const { value: out } = runChild('constructor_renewed_mid_array.cjs', { flags: ['--expose-gc'], env: { TESSALY_ROOT: root } });
  // Elements 0 to 2 were made before the module was set up again; 3 and 4 after it.
  assert.deepEqual(out.old, [true, true, true, false, false]);
  assert.deepEqual(out.renewed, [false, false, false, true, true]);
  assert.deepEqual(out.refs, [true, true, true, true, true]);
  assert.deepEqual(out.names, ['k0', 'k1', 'k2', 'k3', 'k4']);
  assert.equal(out.again, true);
});

test('objects that another addon wrapped are refused by their class, without reading their memory', (t) => {
  const cc = process.env.CC ?? 'cc';
  const headers = path.join(path.dirname(path.join(repoDir, 'node_modules/node-api-headers/package.json')), 'include');
  const probe = spawnSync(cc, ['--version']);
  if (probe.error || probe.status !== 0 || !fs.existsSync(headers)) {
    t.skip('no C compiler or no Node-API headers to build a second addon with');
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-addon-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const addon = path.join(dir, 'other.node');
  const built = spawnSync(cc, ['-O2', '-shared', '-fPIC', `-I${headers}`, '-o', addon, path.join(repoDir, 'bench/c/empty.c')]);
  assert.equal(built.status, 0, String(built.stderr));
  const other = { exports: {} };
  process.dlopen(other, addon);
  const foreign = other.exports.Thing.make();
  const cases = [
    [() => Project.findAll(foreign), /^Class for Type 0x[0-9a-f]+ not found$/, 'InvalidArg'],
    [() => Project.reload(foreign), /^Failed to recover `Project` type from napi value$/, 'InvalidArg'],
    [() => Module.findAll(foreign), /^Class for Type 0x[0-9a-f]+ not found$/, 'InvalidArg'],
    [() => ElementJsonFileReference.findAll(foreign), /^Class for Type 0x[0-9a-f]+ not found$/, 'InvalidArg'],
    [() => ElementJsonFile.reload(foreign), /^Failed to recover `ElementJsonFile` type from napi value$/, 'InvalidArg'],
    [() => Uri.basename(foreign), /^Failed to recover `Uri` type from napi value$/, 'InvalidArg'],
  ];
  expectThrows(cases);
  // The message names the very address the other addon wrapped.
  const address = /0x[0-9a-f]+/.exec((() => { try { Project.findAll(foreign); } catch (e) { return e.message; } })())[0];
  assert.match(address, /^0x[1-9a-f][0-9a-f]*$/);
  // And the module's own objects still pass after them.
  assert.equal(Uri.basename(Uri.file('/a/b')), 'b');
  assert.equal(Uri.file('/a').scheme, 'file');
});

// JSON values are made by one JavaScript function from a description of the whole value that one native
// call writes (numbers, counts and key indices in typed arrays, all texts in one string, key strings
// kept from one conversion to the next), and converted directly with Node-API calls only when that
// cannot be used: while the function runs, and for values it cannot describe.

// Values JSON text cannot carry or that take a path of their own, as JSON5 in a profile and as the JSON
// text of the value they must give.
const VALUE_CASES = [
  ['NaN', 'null'], ['Infinity', 'null'], ['-Infinity', 'null'], ['+Infinity', 'null'],
  ['-0', '0'], ['-0.0', '-0'], ['0.0', '0'], ['0', '0'],
  ['9007199254740993', '9007199254740992'], ['9223372036854775807', '9223372036854775807'],
  ['-9223372036854775808', '-9223372036854775808'], ['536870911', '536870911'], ['536870912', '536870912'],
  ['-1', '-1'], ['0xFFFFFFFF', '4294967295'], ['4294967296', '4294967296'], ['1.5', '1.5'], ['1e300', '1e300'],
  ['5e-324', '5e-324'], ['-1.7976931348623157e308', '-1.7976931348623157e308'],
  ['true', 'true'], ['false', 'false'], ['null', 'null'], ['[]', '[]'], ['{}', '{}'], ['[[], [{}], [[1]]]', '[[],[{}],[[1]]]'],
  ['""', '""'], ['"plain"', '"plain"'], ['"déjà 中 😀"', '"déjà 中 😀"'],
  ['"\\uD800"', '"\\uFFFD"'], ['"\\uDC00x\\uD83D"', '"\\uFFFDx\\uFFFD"'], ['"\\uD83D\\uDE00"', '"😀"'],
  ['"a\\u0000b"', '"a\\u0000b"'], ['"\\"\\\\\\n\\t\\u001f\\u2028"', '"\\"\\\\\\n\\t\\u001f\\u2028"'],
  [`"${'ü'.repeat(300)}"`, `"${'ü'.repeat(300)}"`],
  // Keys: escapes, non-ASCII, empty, NUL, integer-like (listed first, in numeric order), one longer than
  // the keys kept between conversions, and "__proto__" as an own member.
  [`{ "a\\"b": 1, "a\\\\b": 2, "\\n": 3, "é": 4, "😀": 5, "": 6, "10": 7, "9": 8, "4294967295": 9,
     "4294967294": 10, "__proto__": { z: 1 }, toString: 11, "${'k'.repeat(200)}": 12, "\\u0000": 13, "-0": 14 }`,
   `{"9":8,"10":7,"4294967294":10,"":6,"\\u0000":13,"\\n":3,"-0":14,"4294967295":9,"__proto__":{"z":1},` +
   `"a\\"b":1,"a\\\\b":2,"${'k'.repeat(200)}":12,"toString":11,"é":4,"😀":5}`],
];

/** The profile holding every case at the top of an object, in an array, and nested, with its expected value. */
function casesProfile(cases) {
  const at = (i) => `c${String(i).padStart(3, '0')}`;
  const json5 = `{ app: {}, modules: [{ srcPath: "./entry" }], top: { ${cases.map(([v], i) => `${at(i)}: ${v}`).join(', ')} },
    list: [${cases.map(([v]) => v).join(', ')}], deep: [${cases.map(([v]) => `{ x: [[{ y: ${v} }]] }`).join(', ')}] }`;
  const json = `{"app":{},"deep":[${cases.map(([, e]) => `{"x":[[{"y":${e}}]]}`).join(',')}],` +
    `"list":[${cases.map(([, e]) => e).join(',')}],"modules":[{"srcPath":"./entry"}],"top":{${cases.map(([, e], i) => `"${at(i)}":${e}`).join(',')}}}`;
  return { json5, expected: shape(JSON.parse(json)) };
}

test('JSON values: values JSON cannot carry, lone surrogates, keys that need escapes, in every position', (t) => {
  const { json5, expected } = casesProfile(VALUE_CASES);
  // The same texts as element file content (JSON5 too) and as a module's target.
  const target = `{ name: "default", cases: [${VALUE_CASES.map(([v]) => v).join(', ')}] }`;
  const root = workspace(t, { project: json5, module: `{ targets: [${target}] }`, files: { 'a.json': json5 } });
  const { project, module: mod, product, files: [file] } = chain(root);
  const targetExpected = shape(JSON.parse(`{"cases":[${VALUE_CASES.map(([, e]) => e).join(',')}],"name":"default"}`));
  // Several rounds, so that later ones use the key strings the first made.
  for (let round = 0; round < 3; round++) {
    assert.equal(shape(project.getParsedBuildProfile()), expected, `round ${round}`);
    assert.equal(shape(file.parse()), expected, `round ${round}`);
    assert.equal(shape(product.getCurrentTargetConfig()), targetExpected, `round ${round}`);
    assert.equal(shape(mod.getParsedBuildProfile().targets[0]), targetExpected, `round ${round}`);
  }
  // Each call gives new objects, which the caller may change without changing the next answer.
  const first = project.getParsedBuildProfile();
  first.top.c000 = 'changed';
  first.list.length = 0;
  delete first.deep;
  assert.notEqual(project.getParsedBuildProfile().top, first.top);
  assert.equal(shape(project.getParsedBuildProfile()), expected);
});

test('JSON values: key strings kept between conversions, past the number and length kept, in any order', (t) => {
  // Profiles written as JSON with their keys in byte order, so JSON.parse gives the exact expected value.
  const keys = (n, prefix, pad = 4) => Array.from({ length: n }, (_, i) => `${prefix}${String(i).padStart(pad, '0')}`);
  const object = (names, value = (i) => i) => `{${names.map((k, i) => `"${k}":${JSON.stringify(value(i))}`).join(',')}}`;
  const long = (c) => c.repeat(129);
  const profiles = [
    // More distinct keys than are kept, some used twice.
    `{"app":${object(keys(5000, 'k'))},"modules":[{"srcPath":"./entry"}],"zz":${object(keys(10, 'k'))}}`,
    // A key too long to keep before short new ones, and after them.
    `{"${long('A')}":1,"app":{"b":[${object([long('m'), 'new1', 'new2'])}]},"modules":[{"srcPath":"./entry"}],"new1":2}`,
    `{"app":{"name":"x","srcPath":"y"},"modules":[{"srcPath":"./entry"}],"targets":[${object(keys(40, 'k', 2))}]}`,
  ];
  const projects = profiles.map((text) => chain(workspace(t, { project: text })).project);
  for (let round = 0; round < 4; round++) {
    for (let i = 0; i < projects.length; i++) {
      const at = (i + round) % projects.length;
      assert.equal(shape(projects[at].getParsedBuildProfile()), shape(JSON.parse(profiles[at])), `round ${round} profile ${at}`);
    }
  }
});

test('JSON values: as deep as the reader allows, and large values before small ones', (t) => {
  // 2,047 levels of arrays and objects in turn below the profile's own object.
  let json5 = '"bottom"';
  let expected = 'bottom';
  for (let level = 0; level < 2047; level++) {
    json5 = level % 2 ? `[1, ${json5}]` : `{ a: ${json5}, b: -0.0 }`;
    expected = level % 2 ? [1, expected] : { a: expected, b: -0 };
  }
  const big = `{"string":[${Array.from({ length: 60000 }, (_, i) => `{"name":"n${i}","value":"v${'é'.repeat(i % 40)}"}`).join(',')}]}`;
  const root = workspace(t, { project: `{ app: {}, deep: ${json5}, modules: [{ srcPath: "./entry" }] }`,
    files: { 'big.json': big, 'small.json': '{"string":[{"name":"a","value":"b"}]}' } });
  const { project, files } = chain(root);
  const value = project.getParsedBuildProfile();
  assert.equal(shape(value.deep), shape(expected));
  const [bigFile, smallFile] = files[0].getUri().fsPath.endsWith('big.json') ? files : [files[1], files[0]];
  for (let round = 0; round < 2; round++) {
    assert.equal(shape(bigFile.parse()), shape(JSON.parse(big)));
    assert.equal(shape(smallFile.parse()), shape({ string: [{ name: 'a', value: 'b' }] }));
  }
});

test('JSON values: inherited setters, read-only members and objects made non-extensible, as [[Set]] gives them', (t) => {
  const subject = '{ A: 1, __proto__: { x: 1 }, app: { go: 2, ro: 1, z: [1, 2, 3] }, go: 3, ' +
    'modules: [{ srcPath: "./entry" }], ro: 4, z: [5, [6, 7]] }';
  const whole = () => JSON.parse('{"A":1,"__proto__":{"x":1},"app":{"go":2,"ro":1,"z":[1,2,3]},"go":3,' +
    '"modules":[{"srcPath":"./entry"}],"ro":4,"z":[5,[6,7]]}');
  const without = (change) => {
    const value = whole();
    change(value);
    return shape(value);
  };
  const { json5: cases, expected: casesExpected } = casesProfile(VALUE_CASES);
  const keyed = `{"app":{"${'k'.repeat(300)}":[{"b":1,"c":2}]},"modules":[{"srcPath":"./entry"}],"targets":[{"b":3}]}`;
  const profiles = [subject, '{ app: {}, modules: [{ srcPath: "./entry" }], trigger: [1] }', cases, keyed];
  const apps = profiles.map((text) => chain(workspace(t, { project: text })).project.getUri().fsPath);
  const { value: out } = runChild('json_values_in_setters.cjs', { input: { apps } });
  const full = shape(whole());
  const proto = ['Error', 'InvalidArg', 'Failed to set property with field `__proto__`'];
  const expected = {
    setterDefines: { seen: [['2', []], ['3', ['A', '__proto__', 'app']]], result: full },
    setterKeeps: { seen: ['[#3 "0":1 "1":2 "2":3]', '[#2 "0":5 "1":[#2 "0":6 "1":7]]'],
      result: without((v) => { delete v.app.z; delete v.z; }) },
    readOnly: { seen: [], result: without((v) => { delete v.app.ro; delete v.ro; }) },
    getterOnly: { seen: [], result: without((v) => { delete v.app.go; delete v.go; }) },
    indexSetter: { seen: [['2', 3], ['7', 2], ['[#2 "0":6]', 2]],
      result: without((v) => { delete v.app.z[1]; delete v.z[1]; }) },
    readOnlyIndex: { seen: [], result: without((v) => { delete v.app.z[0]; delete v.modules[0]; delete v.z[0]; delete v.z[1][0]; }) },
    notExtensible: { seen: [], result: proto },
    notExtensibleLate: { seen: [], result: without((v) => { for (const k of ['ro', 'z']) { delete v.app[k]; } delete v.modules; delete v.ro; delete v.z; }) },
    throws: { seen: [], result: ['RangeError', 'undefined', 'from a setter'], same: true },
    nested: { seen: [full], result: full },
    setUpAgain: { seen: ['set up again'], result: full },
  };
  for (const [name, { seen, result, same }] of Object.entries(expected)) {
    assert.deepEqual(out.results[name], { seen, result, after: full, ...(same === undefined ? {} : { same }) }, name);
  }
  assert.deepEqual(out.results.renewed, { result: full, after: full });
  // Converted from inside a conversion, by Node-API calls alone, the same values as usual.
  assert.equal(out.triggered, shape({ app: {}, modules: [{ srcPath: './entry' }], trigger: [1] }));
  assert.deepEqual(out.direct, out.usual);
  assert.deepEqual(out.usual, [casesExpected, shape(JSON.parse(keyed))]);
});

test('JSON values: built-ins replaced after the module loaded, JSON.parse among them, change nothing', (t) => {
  const { json5: cases, expected: casesExpected } = casesProfile(VALUE_CASES);
  const roots = [workspace(t, { project: cases, module: '{ targets: [{ name: "default", list: [{ b: 1, a: "x" }] }] }',
    files: { 'a.json': '{ "string": [{ "name": "n", "value": "v" }], "c": { "d": -0.0 } }' } }),
  workspace(t, { project: '{ app: { "__proto__": [] }, modules: [{ srcPath: "./entry" }], "ünï": "cödé" }' })];
  const apps = roots.map((root) => chain(root).project.getUri().fsPath);
  const { value: out } = runChild('json_values_replaced_builtins.cjs', { input: { apps } });
  assert.deepEqual(out.after, out.before);
  const target = { list: [{ a: 'x', b: 1 }], name: 'default' };
  assert.deepEqual(out.before, [casesExpected,
    shape(JSON.parse('{"app":{"__proto__":[]},"modules":[{"srcPath":"./entry"}],"ünï":"cödé"}')),
    shape({ targets: [target] }), shape(target), shape({ c: { d: -0 }, string: [{ name: 'n', value: 'v' }] })]);
});

test('JSON values: texts across the strings of a description, and what a kept text holds on to', (t) => {
  // Lengths around the few kilobytes of one string of the description, non-ASCII in later strings only,
  // texts longer than one string, and a value with too many strings to describe (converted directly).
  const texts = ['a'.repeat(4095), 'b', 'c'.repeat(4096), 'd'.repeat(4097), 'é'.repeat(3000), 'x'.repeat(13),
    '😀'.repeat(2000), ...Array.from({ length: 50 }, (_, i) => `${i}${'ü'.repeat(i * 97)}`), 'end'];
  const profile = (list) => `{"app":{"k${'é'.repeat(50)}":1},"list":${JSON.stringify(list)},"modules":[{"srcPath":"./entry"}]}`;
  const lists = [texts, texts.map((s) => `${s}${'z'.repeat(100)}`).concat(texts),
    Array.from({ length: 5000 }, (_, i) => `${i} ${'q'.repeat(3500)}`)];
  const apps = lists.map((list) => chain(workspace(t, { project: profile(list) })).project);
  for (let round = 0; round < 2; round++) {
    for (let i = 0; i < apps.length; i++) {
      assert.equal(shape(apps[i].getParsedBuildProfile()), shape(JSON.parse(profile(lists[i]))), `round ${round} profile ${i}`);
    }
  }
  // Twenty short texts kept, each from a conversion of a value of 5 MB of text: they hold on to a few
  // kilobytes each, not to the whole text of their conversion (which would be 100 MB).
  const large = Array.from({ length: 100_000 }, (_, i) => `item ${i} ${'y'.repeat(40)}`);
  const root = workspace(t, { project: profile(large) });
  const { value: grown } = runChild('json_values_kept_texts.cjs', {
    input: { apps: [chain(root).project.getUri().fsPath], rounds: 20 }, flags: ['--expose-gc'] });
  assert.equal(grown[0].first, `item 0 ${'y'.repeat(13)}`);
  assert.ok(grown[0].bytes < 10e6, `${grown[0].bytes} bytes kept`);
});
