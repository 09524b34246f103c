// ProjectDetector: the workspace folder from URI text, argument rules, identity of what it hands out.
import test from 'node:test';
import assert from 'node:assert/strict';
import tessaly from './support/load.mjs';
import { makeTree, withTree } from './support/workspace.mjs';
import { runChild } from './support/child.mjs';
import { systemPath } from './support/platform.mjs';

const { ProjectDetector, Project, Uri } = tessaly;

test('create: the text is parsed as a URI; anything that is not absolute URI text is the root', () => {
  const cases = [
    // text, toString(), fsPath
    ['file:///ws/app', 'file:///ws/app', '/ws/app'],
    ['file://localhost/ws', 'file:///ws', '/ws'],
    ['file:///a/./b/../c', 'file:///a/c', '/a/c'],
    ['file:///a%20b', 'file:///a%20b', '/a b'],
    ['/ws/app', 'file:///', '/'],
    ['ws', 'file:///', '/'],
    ['', 'file:///', '/'],
    ['.', 'file:///', '/'],
    ['http://host/x', 'http://host/x', ''],
    ['foo:/a/b', 'foo:/a/b', '/a/b'],
  ];
  for (const [text, href, fsPath] of cases) {
    const folder = ProjectDetector.create(text).getWorkspaceFolder();
    assert.ok(folder instanceof Uri, text);
    assert.deepEqual([folder.toString(), folder.fsPath], [href, systemPath(fsPath)], text);
  }
  // Extra arguments are ignored.
  assert.equal(ProjectDetector.create('file:///ws', 1, {}).getWorkspaceFolder().toString(), 'file:///ws');
});

test('create: only a string is accepted', () => {
  const prefix = 'Failed to convert JavaScript value `';
  const cases = [
    [[42], 'Number 42 '],
    [[], 'Undefined'],
    [[undefined], 'Undefined'],
    [[null], 'Null'],
    [[{ ws: 1 }], 'Object {"ws":1}'],
    [[Uri.file('/ws')], 'Object {}'],
  ];
  for (const [args, description] of cases) {
    assert.throws(() => ProjectDetector.create(...args), (e) => {
      assert.equal(e.code, 'StringExpected');
      assert.ok(e.message.startsWith(prefix + description + '`'), e.message);
      return true;
    });
  }
});

test('getWorkspaceFolder: a new Uri on every call, with the same content', () => {
  const detector = ProjectDetector.create('file:///ws/app');
  const a = detector.getWorkspaceFolder();
  const b = detector.getWorkspaceFolder();
  assert.notEqual(a, b);
  assert.equal(a.toString(), b.toString());
  assert.ok(a.isEqual(b));
});

test('getWorkspaceFolder: the receiver must be a detector', () => {
  const method = ProjectDetector.prototype.getWorkspaceFolder;
  // The engine checks prototype-method receivers itself before the module runs.
  for (const receiver of [{}, Uri.file('/ws'), Object.create(ProjectDetector.prototype), undefined]) {
    assert.throws(() => method.call(receiver), TypeError);
  }
});

test('detectors are independent; each project answers with the detector it was found with', async () => {
  await withTree({ 'app/build-profile.json5': '{ app: {}, modules: [] }' }, (tree) => {
    const text = Uri.file(tree.root).toString();
    const first = ProjectDetector.create(text);
    const second = ProjectDetector.create(text);
    assert.notEqual(first, second);
    const [fromFirst] = Project.findAll(first);
    const [fromSecond] = Project.findAll(second);
    assert.equal(fromFirst.getProjectDetector(), first);
    assert.equal(fromSecond.getProjectDetector(), second);
    assert.equal(Project.create(second, tree.path('app')).getProjectDetector(), second);
  });
});

test('a detector is made for anything: a missing folder, a file, a URI without a local path', async () => {
  const tree = await makeTree({ 'file.txt': 'plain', 'app/build-profile.json5': '{ app: {}, modules: [] }' });
  try {
    for (const text of [
      Uri.file(tree.path('missing')).toString(),
      Uri.file(tree.path('file.txt')).toString(),
      'http://host/ws',
      'urn:a:b',
    ]) {
      const detector = ProjectDetector.create(text);
      assert.equal(detector.getWorkspaceFolder().toString(), text);
      assert.deepEqual(Project.findAll(detector), [], text);
    }
  } finally {
    await tree.cleanup();
  }
});

test('a workspace URI without a local path never walks the working directory', async () => {
  await withTree({ 'build-profile.json5': '{ app: {}, modules: [] }', 'app/build-profile.json5': '{ app: {}, modules: [] }' },
    (tree) => {
      const { value } = runChild('detector_without_local_path.cjs', { cwd: tree.root });
      assert.deepEqual(value.remote, []);
      assert.deepEqual(value.opaque, []);
      // The same tree named properly is found, so the empty answers above are not an accident of the fixture.
      assert.deepEqual(value.here.sort(), [tree.root, tree.path('app')].sort());
    });
});
