// Resource: the resource roots of a product, from its target's "resource"/"directories" or the
// conventional src/<target directory>/resources folder, and one root made for a given folder.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import tessaly from './support/load.mjs';
import { workspace, unprivilegedOver } from './support/resource_tree.mjs';
import { runChild, unprivilegedSkip } from './support/child.mjs';
import { expectThrows } from './support/errors.mjs';
import { systemPath } from './support/platform.mjs';

const { Resource, Product, Module, Uri } = tessaly;

const paths = (resources) => resources.map((r) => r.getUri().fsPath);

test('findAll without configured folders gives the conventional root, existing or not', (t) => {
  const ws = workspace(t, { targets: [{ name: 'default' }, { name: 'test' }, { name: 'Default' }] });
  const [main, testProduct, upper] = ws.products;
  const resources = Resource.findAll(main);
  assert.equal(resources.length, 1);
  assert.equal(resources[0].getUri().toString(), Uri.file(ws.mainResources).toString());
  // Only the exact name "default" maps to the folder main.
  assert.deepEqual(paths(Resource.findAll(testProduct)), [path.join(ws.moduleDir, 'src/test/resources')]);
  assert.deepEqual(paths(Resource.findAll(upper)), [path.join(ws.moduleDir, 'src/Default/resources')]);
  // The same folder once it exists.
  ws.tree.mkdir('ws/app/entry/src/main/resources');
  assert.deepEqual(paths(Resource.findAll(main)), [ws.mainResources]);
});

test('configured resource directories: existing ones kept in order, missing ones left out', (t) => {
  const ws = workspace(t);
  const tree = ws.tree;
  tree.mkdir('ws/app/entry/src/main/resources');
  tree.mkdir('ws/app/entry/src/extra/resources');
  tree.mkdir('ws/app/common/resources');
  tree.write('ws/app/entry/notes.txt', 'not a folder');
  tree.symlink('src/extra/resources', 'ws/app/entry/linked');
  tree.symlink('notes.txt', 'ws/app/entry/linked-file');
  tree.symlink('nowhere', 'ws/app/entry/dangling');
  const m = ws.moduleDir;
  const conventional = [ws.mainResources];
  const cases = [
    [['./src/main/resources', './src/missing/resources'], [ws.mainResources]],
    [['./src/missing/resources', './src/main/resources', 'src/extra/resources/'], [ws.mainResources, path.join(m, 'src/extra/resources')]],
    [['./src/missing/resources'], []],
    [['./notes.txt', './linked-file', './dangling'], []],
    // A link to a directory counts as a directory; the root keeps the link's own path.
    [['./linked'], [path.join(m, 'linked')]],
    // Joined to the module folder and normalised, also when that leads outside it.
    [['../common/resources', 'src/./main/../main/resources'], [path.join(m, '../common/resources'), ws.mainResources]],
    [[tree.path('ws/app/common/resources')], [tree.path('ws/app/common/resources')]],
    // Duplicates stay; a non-string element and an empty text name the module folder itself.
    [['./src/main/resources', 'src/main/resources'], [ws.mainResources, ws.mainResources]],
    [[7, ''], [m, m]],
    // No usable list: the conventional root, untested.
    [[], conventional],
  ];
  for (const [directories, expected] of cases) {
    ws.retarget([{ name: 'default', resource: { directories } }]);
    assert.deepEqual(paths(Resource.findAll(ws.product)), expected, JSON.stringify(directories));
  }
  for (const resource of [{}, { directories: {} }, { directories: 'src' }, 'src', { other: ['./src/extra/resources'] }]) {
    ws.retarget([{ name: 'default', resource }]);
    assert.deepEqual(paths(Resource.findAll(ws.product)), conventional, JSON.stringify(resource));
  }
  // The roots agree with the product's own list, less the folders that do not exist.
  ws.retarget([{ name: 'default', resource: { directories: ['./src/main/resources', './gone', '../common/resources'] } }]);
  const listed = ws.product.getResourceDirectories().map((u) => u.fsPath);
  assert.deepEqual(paths(Resource.findAll(ws.product)), [listed[0], listed[2]]);
});

test('a target removed from the module and reloaded leaves its product without roots', (t) => {
  const ws = workspace(t, { targets: [{ name: 'default' }, { name: 'test' }] });
  const testProduct = ws.products[1];
  const before = Resource.findAll(testProduct);
  assert.equal(before.length, 1);
  ws.retarget([{ name: 'default' }]);
  assert.deepEqual(Resource.findAll(testProduct), []);
  // Roots found earlier are snapshots and stay usable.
  assert.equal(before[0].getUri().fsPath, path.join(ws.moduleDir, 'src/test/resources'));
  assert.equal(before[0].getProduct(), testProduct);
  // A module build profile that breaks keeps the old targets (the reload is refused).
  ws.tree.write('ws/app/entry/build-profile.json5', '{ targets: [');
  Module.reload(ws.module);
  assert.equal(Resource.findAll(ws.product).length, 1);
});

test('create: existing directories only, links followed, any location accepted', (t) => {
  const ws = workspace(t);
  const tree = ws.tree;
  tree.mkdir('ws/app/entry/src/main/resources');
  tree.write('ws/app/entry/file.txt', 'x');
  tree.symlink('src/main/resources', 'ws/app/entry/link');
  tree.symlink('file.txt', 'ws/app/entry/file-link');
  tree.mkdir('elsewhere');
  const cases = [
    [ws.mainResources, ws.mainResources],
    [`${ws.mainResources}/`, ws.mainResources],
    [Uri.file(ws.mainResources).toString(), ws.mainResources],
    [tree.path('ws/app/entry/link'), tree.path('ws/app/entry/link')],
    // Nothing ties the folder to the product's configuration.
    [tree.path('elsewhere'), tree.path('elsewhere')],
    [tree.path('ws/app/entry/src/missing'), null],
    [tree.path('ws/app/entry/file.txt'), null],
    [tree.path('ws/app/entry/file-link'), null],
    // A URL that denotes no local path.
    ['https://example.com/ws/app/entry/src/main/resources', null],
    // Text that is neither an absolute path nor a URL is the root location, which is a directory.
    ['entry/src/main/resources', systemPath('/')],
  ];
  for (const [location, expected] of cases) {
    const resource = Resource.create(ws.product, location);
    if (expected === null) {
      assert.equal(resource, null, location);
    } else {
      assert.ok(resource instanceof Resource, location);
      assert.equal(resource.getUri().fsPath, expected, location);
      assert.equal(resource.getProduct(), ws.product);
    }
  }
  // Arguments beyond the location are ignored.
  assert.equal(Resource.create(ws.product, ws.mainResources, 'extra', 1).getUri().fsPath, ws.mainResources);
});

test('parent identity and fresh Uris', (t) => {
  const ws = workspace(t);
  const [fromFind] = Resource.findAll(ws.product);
  const again = Resource.findAll(ws.product)[0];
  assert.equal(fromFind.getProduct(), ws.product);
  assert.notEqual(fromFind, again);
  assert.notEqual(fromFind.getUri(), fromFind.getUri());
  assert.ok(fromFind.getUri().isEqual(again.getUri()));
  // Products found again are new objects, and their roots point at them, not at the first ones.
  const [other] = Product.findAll(ws.module);
  assert.notEqual(other, ws.product);
  assert.equal(Resource.findAll(other)[0].getProduct(), other);
});

test('bad arguments: held product and location text', (t) => {
  const ws = workspace(t);
  const productMessage = 'Unwrap value [tessaly::product::Product] from class Reference failed';
  const cases = [
    [() => Resource.findAll({}), productMessage],
    [() => Resource.findAll(), productMessage],
    [() => Resource.findAll(ws.module), productMessage, 'InvalidArg'],
    [() => Resource.create(ws.module, ws.mainResources), productMessage, 'InvalidArg'],
    // The product is converted before the location.
    [() => Resource.create('x', 5), productMessage],
    [() => Resource.create(ws.product, 5), /^Failed to convert JavaScript value `Number 5 `/, 'StringExpected'],
    [() => Resource.create(ws.product), /^Failed to convert JavaScript value `Undefined`/, 'StringExpected'],
  ];
  expectThrows(cases);
});

test('folders the process may not search are left out, never an error', (t) => {
  const ws = workspace(t);
  ws.tree.mkdir('ws/app/entry/locked/resources');
  ws.tree.mkdir('ws/app/entry/src/main/resources');
  ws.retarget([{ name: 'default', resource: { directories: ['./locked/resources', './src/main/resources'] } }]);
  fs.chmodSync(ws.tree.path('ws/app/entry/locked'), 0o000);
  if (unprivilegedSkip()) return t.skip(unprivilegedSkip());
  const { value: result } = runChild('resource_unsearchable.cjs', unprivilegedOver(ws.tree));
  assert.deepEqual(result, { all: [ws.mainResources], created: null });
});
