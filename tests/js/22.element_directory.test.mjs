// ElementDirectory: the "element" folder directly inside a resource directory.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import tessaly from './support/load.mjs';
import { workspace, unprivilegedOver } from './support/resource_tree.mjs';
import { runChild, unprivilegedSkip } from './support/child.mjs';
import { expectThrows } from './support/errors.mjs';
import path from 'node:path';
import { caseInsensitive, posixByteNames } from './support/platform.mjs';

const { Resource, ResourceDirectory, ElementDirectory, ElementJsonFile, Uri } = tessaly;

/** A resource root with the given resource directories; gives each one's ResourceDirectory by name. */
function withDirectories(t, dirNames) {
  const ws = workspace(t);
  const rootRel = 'ws/app/entry/src/main/resources';
  for (const name of dirNames) ws.tree.mkdir(`${rootRel}/${name}`);
  const [resource] = Resource.findAll(ws.product);
  const byName = Object.fromEntries(
    ResourceDirectory.findAll(resource).map((d) => [d.getUri().fsPath.split(path.sep).at(-1), d]),
  );
  return { ...ws, rootRel, resource, byName };
}

test('from: the element sub-folder of any kind of resource directory, or null', (t) => {
  const kinds = ['base', 'rawfile', 'resfile', 'en_US', 'dark', 'zh_Hans_CN', 'xxldpi', 'ldpi', 'phone', 'mdpi', 'sdpi'];
  const ws = withDirectories(t, kinds);
  const { tree, rootRel } = ws;
  const layouts = {
    base: () => tree.mkdir(`${rootRel}/base/element`),
    rawfile: () => tree.mkdir(`${rootRel}/rawfile/element`),
    resfile: () => tree.mkdir(`${rootRel}/resfile/element`),
    en_US: () => tree.mkdir(`${rootRel}/en_US/element/nested`),
    dark: () => tree.write(`${rootRel}/dark/element`, 'a file named element'),
    zh_Hans_CN: () => tree.mkdir(`${rootRel}/zh_Hans_CN/Element`),
    xxldpi: () => tree.symlink(tree.mkdir('shared/element'), `${rootRel}/xxldpi/element`),
    ldpi: () => tree.symlink(tree.write('shared/file', 'x'), `${rootRel}/ldpi/element`),
    phone: () => tree.symlink(tree.path('shared/nowhere'), `${rootRel}/phone/element`),
    mdpi: () => tree.mkdir(`${rootRel}/mdpi/elements`),
    sdpi: () => {},
  };
  const present = new Set(['base', 'rawfile', 'resfile', 'en_US', 'xxldpi']);
  // Where the file system folds case, the folder Element is what the system opens as element.
  if (caseInsensitive()) present.add('zh_Hans_CN');
  for (const [name, layout] of Object.entries(layouts)) {
    layout();
    const directory = ws.byName[name];
    assert.ok(directory, name);
    const element = ElementDirectory.from(directory);
    if (!present.has(name)) {
      assert.equal(element, null, name);
      continue;
    }
    assert.ok(element instanceof ElementDirectory, name);
    const expected = Uri.file(`${directory.getUri().fsPath}/element`);
    assert.equal(element.getUri().toString(), expected.toString(), name);
    assert.equal(element.getResourceDirectory(), directory);
    // Each call tests again and makes a new instance with an equal location.
    const again = ElementDirectory.from(directory);
    assert.notEqual(again, element);
    assert.ok(again.getUri().isEqual(element.getUri()));
    assert.notEqual(element.getUri(), element.getUri());
  }
});

test('the element directory is a snapshot: it outlives its folder, later calls see the change', (t) => {
  const ws = withDirectories(t, ['base']);
  const elementPath = ws.tree.mkdir(`${ws.rootRel}/base/element`);
  const element = ElementDirectory.from(ws.byName.base);
  ws.tree.remove(`${ws.rootRel}/base/element`);
  assert.equal(element.getUri().fsPath, elementPath);
  assert.equal(ElementDirectory.from(ws.byName.base), null);
  assert.deepEqual(ElementJsonFile.findAll(element), []);
  // A resource directory whose own folder is gone gives null as well.
  ws.tree.remove(`${ws.rootRel}/base`);
  assert.equal(ElementDirectory.from(ws.byName.base), null);
});

test('a resource directory whose path holds bytes that are not UTF-8 still reaches its element folder', { skip: posixByteNames }, (t) => {
  const ws = withDirectories(t, []);
  const rootPath = ws.tree.mkdir(ws.rootRel);
  fs.mkdirSync(ws.tree.bytes(ws.rootRel, [0xff, ...Buffer.from('/base/element')]), { recursive: true });
  // The raw byte reaches the file system through its percent-escape.
  const directory = ResourceDirectory.create(ws.resource, `file://${rootPath}/%FF/base`);
  assert.ok(directory, 'resource directory');
  const element = ElementDirectory.from(directory);
  assert.ok(element, 'element directory');
  assert.equal(element.getUri().toString(), `${Uri.file(rootPath).toString()}/%FF/base/element`);
  // Element files are listed from the folder's path as text, where the byte has become U+FFFD: that
  // folder does not exist, so nothing is listed, and nothing fails.
  fs.writeFileSync(ws.tree.bytes(ws.rootRel, [0xff, ...Buffer.from('/base/element/a.json')]), '{}');
  assert.deepEqual(ElementJsonFile.findAll(element), []);
});

test('bad arguments: held resource directory', (t) => {
  const ws = withDirectories(t, ['base']);
  const message = 'Unwrap value [tessaly::resource_directory::ResourceDirectory] from class Reference failed';
  expectThrows([
    [() => ElementDirectory.from({}), message],
    [() => ElementDirectory.from(), message],
    [() => ElementDirectory.from('base'), message],
    [() => ElementDirectory.from(ws.resource), message, 'InvalidArg'],
  ]);
});

test('as an unprivileged user: an unsearchable resource directory gives null, a closed element folder counts', (t) => {
  const ws = withDirectories(t, ['base', 'dark']);
  ws.tree.mkdir(`${ws.rootRel}/base/element`);
  ws.tree.mkdir(`${ws.rootRel}/dark/element`);
  fs.chmodSync(ws.tree.path(`${ws.rootRel}/base`), 0o000);
  fs.chmodSync(ws.tree.path(`${ws.rootRel}/dark/element`), 0o000);
  if (unprivilegedSkip()) return t.skip(unprivilegedSkip());
  const { value: result } = runChild('element_directory_unsearchable.cjs', unprivilegedOver(ws.tree));
  assert.deepEqual(result, { base: null, dark: { files: 0 } });
});
