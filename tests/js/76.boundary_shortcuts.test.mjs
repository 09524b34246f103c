// Shortcuts the binding takes on its way, checked against what the long way gives: one shared hold on
// the file for all the references of a findAll, JSON values converted in place while held, members set
// with one call per key, texts joined or read in buffers on the stack, a constructor read once per
// array, and wrap entries kept next to the native objects (so objects another addon wrapped are told
// apart without reading their memory). Each case gives the answers the steps spelt out one by one
// would give.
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
    assert.equal(Uri.file(long).fsPath, long);
    assert.equal(Uri.file(`/ü${'d'.repeat(length)}`).fsPath, `/ü${'d'.repeat(length)}`);
    assert.equal(ProjectDetector.create(`file://${long}`).getWorkspaceFolder().fsPath, long);
  }
  // A path that is not UTF-8 once decoded still comes out with the replacement character.
  assert.equal(Uri.parse('file:///a%FFb').fsPath, '/a\uFFFDb');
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
