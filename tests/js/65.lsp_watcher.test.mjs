// The language server's own file watching and folder rules, in this process: the batching of changes
// (with the test runner's mock timers, so that no test waits on a clock), the watcher of a real folder
// tree, and the walk from a folder up to the project that encloses it.
import test, { mock } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { covers, enclosingProject, isPrunedName, prunedBelow } from '../../lib/lsp/folders.mjs';
import { Engine } from '../../lib/lsp/engine.mjs';
import { ChangeBatcher, Changed, Created, Deleted, FolderWatcher, merged, Watching } from '../../lib/lsp/watcher.mjs';
import tessaly from './support/load.mjs';
import { nestedWatchUnseen } from './support/lsp_client.mjs';
import { makeTree } from './support/workspace.mjs';

/** A batcher on mock timers, with the batches and overflows it handed on. */
function batcher(t, options = {}) {
  mock.timers.enable({ apis: ['setTimeout'] });
  t.after(() => mock.timers.reset());
  const out = { batches: [], overflows: 0 };
  out.batcher = new ChangeBatcher({
    delayMs: 100,
    maxDelayMs: 1000,
    limit: 4,
    ...options,
    onBatch: (batch) => out.batches.push(batch),
    onOverflow: () => out.overflows++,
  });
  return out;
}

test('change batches: one entry per path, after a quiet moment or at the latest after the first change', async (t) => {
  await t.test('two changes of one path in a row stand for one', () => {
    // [first, second, what the batch says]
    const cases = [
      [Created, Changed, Created],
      [Created, Deleted, Deleted],
      [Changed, Changed, Changed],
      [Changed, Deleted, Deleted],
      [Deleted, Created, Changed],
      [Deleted, Changed, Changed],
    ];
    for (const [first, second, expected] of cases) assert.equal(merged(first, second), expected, `${first} then ${second}`);
  });

  await t.test('a burst makes one batch, in the order the paths first changed', (t) => {
    const { batcher: b, batches } = batcher(t);
    b.add('/w/a', Created);
    b.add('/w/b', Changed);
    b.add('/w/a', Changed);
    b.add('/w/b', Deleted);
    mock.timers.tick(99);
    assert.deepEqual(batches, [], 'nothing before the quiet moment');
    mock.timers.tick(1);
    assert.deepEqual(batches, [[{ fsPath: '/w/a', type: Created }, { fsPath: '/w/b', type: Deleted }]]);
    mock.timers.tick(5000);
    assert.equal(batches.length, 1, 'an empty batch is not handed on');
    b.add('/w/a', Deleted);
    mock.timers.tick(100);
    assert.deepEqual(batches[1], [{ fsPath: '/w/a', type: Deleted }], 'a later change makes a batch of its own');
  });

  await t.test('changes that keep coming are handed on at the latest one maximum delay after the first', (t) => {
    const { batcher: b, batches } = batcher(t);
    for (let step = 0; step < 15; step++) {
      b.add(`/w/${step % 3}`, Changed);
      mock.timers.tick(90);
    }
    // 15 changes 90 ms apart: the quiet moment never comes; the first batch goes at 1000 ms.
    assert.equal(batches.length, 1);
    assert.deepEqual(batches[0].map((c) => c.fsPath), ['/w/0', '/w/1', '/w/2']);
    mock.timers.tick(100);
    assert.equal(batches.length, 2, 'the rest after the quiet moment');
  });

  await t.test('more paths than the limit: the burst is dropped and the overflow reported once', (t) => {
    const out = batcher(t);
    for (let i = 0; i < 4; i++) out.batcher.add(`/w/${i}`, Created);
    out.batcher.add('/w/0', Changed);
    mock.timers.tick(100);
    assert.equal(out.batches.length, 1, 'four paths fit; a path changed again does not count twice');
    assert.equal(out.overflows, 0);
    for (let i = 0; i < 50; i++) out.batcher.add(`/w/${i}`, Created);
    mock.timers.tick(100);
    assert.equal(out.batches.length, 1, 'no batch for the burst');
    assert.equal(out.overflows, 1);
    out.batcher.add('/w/after', Changed);
    mock.timers.tick(100);
    assert.deepEqual(out.batches[1], [{ fsPath: '/w/after', type: Changed }], 'the next burst starts afresh');
    assert.equal(out.overflows, 1);
  });

  await t.test('changes the system dropped: the batch they fell in is read again as an overflow', (t) => {
    const out = batcher(t);
    out.batcher.add('/w/a', Changed);
    out.batcher.overflow();
    out.batcher.add('/w/b', Changed);
    mock.timers.tick(100);
    assert.deepEqual([out.batches, out.overflows], [[], 1]);
    out.batcher.add('/w/c', Changed);
    mock.timers.tick(100);
    assert.deepEqual([out.batches, out.overflows], [[[{ fsPath: '/w/c', type: Changed }]], 1]);
  });

  await t.test('closed: nothing more is handed on', (t) => {
    const { batcher: b, batches } = batcher(t);
    b.add('/w/a', Created);
    b.close();
    b.add('/w/b', Created);
    mock.timers.tick(5000);
    assert.deepEqual(batches, []);
  });
});

test('pruned names, and which folder a walk of another one sees into', () => {
  for (const [name, pruned] of [['node_modules', true], ['oh_modules', true], ['.hidden', true], ['.', true], ['entry', false], ['modules', false], ['a.b', false]]) {
    assert.equal(isPrunedName(name), pruned, name);
  }
  // [root, path, pruned below root, covered by root]
  const cases = [
    ['/w', '/w', false, true],
    ['/w', '/w/app/entry', false, true],
    ['/w', '/w/app/node_modules/dep', true, false],
    ['/w', '/w/.cache', true, false],
    ['/w', '/w/app/.x.json', true, false],
    // The names of the root itself do not count.
    ['/w/.store/ws', '/w/.store/ws/app', false, true],
    ['/w/node_modules', '/w/node_modules/app', false, true],
    // Beside or above the root: not below it.
    ['/w/app', '/w/apple', false, false],
    ['/w/app', '/w', false, false],
    ['/w/app', '/other/.hidden', false, false],
  ];
  for (const [root, fsPath, pruned, covered] of cases) {
    assert.equal(prunedBelow(root, fsPath), pruned, `${fsPath} pruned below ${root}`);
    assert.equal(covers(root, fsPath), covered, `${root} covers ${fsPath}`);
  }
});

test('the project that encloses a folder: the nearest project profile above it, never past a pruned folder', async (t) => {
  const project = "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }] }";
  const tree = await makeTree({
    'ws/app/build-profile.json5': project,
    'ws/app/entry/build-profile.json5': "{ targets: [{ name: 'default' }] }",
    'ws/app/entry/src/main/ets/': {},
    'ws/app/node_modules/dep/src/': {},
    'ws/app/.build/cache/': {},
    'ws/app/inner/build-profile.json5': project,
    'ws/app/inner/entry/': {},
    // A profile that is no project's: an array, no "modules", JSON5 that does not parse.
    'ws/odd/build-profile.json5': "{ app: {}, modules: 'entry' }",
    'ws/odd/a/build-profile.json5': '[1, 2]',
    'ws/odd/a/b/build-profile.json5': '{ app: {',
    'ws/odd/a/b/c/': {},
    'ws/plain/folder/': {},
  });
  t.after(() => tree.cleanup());
  // [folder, enclosing project (relative), or null]
  const cases = [
    ['ws/app/entry', 'ws/app'],
    ['ws/app/entry/src/main/ets', 'ws/app'],
    ['ws/app/inner/entry', 'ws/app/inner'],
    ['ws/app/node_modules/dep/src', null],
    ['ws/app/node_modules', null],
    ['ws/app/.build/cache', null],
    ['ws/odd/a/b/c', null],
    ['ws/plain/folder', null],
  ];
  for (const [folder, expected] of cases) {
    assert.equal(enclosingProject(tessaly, tree.path(folder)), expected === null ? null : tree.path(expected), folder);
  }
  // A project's own folder is not looked at: the walk starts at its parent.
  assert.equal(enclosingProject(tessaly, tree.path('ws/app')), null);
  assert.equal(enclosingProject(tessaly, '/'), null);
});

test('a folder watcher reports what changes below it, apart from pruned folders and hidden entries', async (t) => {
  const tree = await makeTree({
    'app/entry/src/main/resources/base/element/string.json': '{"string":[]}',
    'app/entry/src/main/ets/Page.ets': '',
    'app/node_modules/dep/': {},
    'app/.cache/': {},
  });
  const seen = [];
  let wanted = null;
  const watcher = new FolderWatcher(tree.path('app'), {
    delayMs: 20,
    onChanges: (changes) => {
      seen.push(...changes);
      if (wanted && wanted.test()) wanted.resolve();
    },
    onOverflow: () => assert.fail('no overflow expected'),
    onError: (error) => assert.fail(error),
  });
  // The watcher goes before its tree: the tree is not removed below an open watch.
  t.after(async () => {
    await watcher.close();
    await tree.cleanup();
  });
  await watcher.ready;
  const until = (test) =>
    new Promise((resolve, reject) => {
      wanted = { test, resolve };
      setTimeout(() => reject(new Error(`not seen within 20 s; seen: ${JSON.stringify(seen)}`)), 20000).unref();
      if (test()) resolve();
    });
  const has = (relative, type) => () => seen.some((c) => c.fsPath === tree.path(relative) && c.type === type);
  const neverPruned = () => {
    for (const { fsPath } of seen) assert.ok(!prunedBelow(tree.path('app'), fsPath), `${fsPath} is not reported`);
  };

  // Changes that must not be reported come first: the system reports changes in order.
  await t.test('at the top of the folder, and in a folder made since', async () => {
    fs.writeFileSync(tree.path('app/.swap.json'), '{}');
    fs.mkdirSync(tree.path('app/.hidden/deeper'), { recursive: true });
    fs.writeFileSync(tree.path('app/.hidden/deeper/z.json'), '{}');
    fs.mkdirSync(tree.path('app/extra/element'), { recursive: true });
    fs.writeFileSync(tree.path('app/extra/element/string.json'), '{}');
    await until(has('app/extra/element/string.json', Created));
    fs.writeFileSync(tree.path('app/build-profile.json5'), '{}');
    await until(has('app/build-profile.json5', Created));
    neverPruned();
    assert.ok(seen.some((c) => c.fsPath === tree.path('app/extra')), 'a new folder is reported too');
  });

  await t.test('in the folders that were below it', { skip: nestedWatchUnseen }, async () => {
    fs.writeFileSync(tree.path('app/node_modules/dep/x.json'), '{}');
    fs.mkdirSync(tree.path('app/node_modules/dep/deeper'));
    fs.writeFileSync(tree.path('app/.cache/y.json'), '{}');
    fs.writeFileSync(tree.path('app/entry/.swap.json'), '{}');
    fs.writeFileSync(tree.path('app/entry/src/main/resources/base/element/string.json'), '{"string":[{"name":"a","value":"A"}]}');
    await until(has('app/entry/src/main/resources/base/element/string.json', Changed));

    fs.mkdirSync(tree.path('app/entry/src/main/resources/zh_CN/element'), { recursive: true });
    fs.writeFileSync(tree.path('app/entry/src/main/resources/zh_CN/element/string.json'), '{}');
    await until(has('app/entry/src/main/resources/zh_CN/element/string.json', Created));
    fs.rmSync(tree.path('app/entry/src/main/resources/base'), { recursive: true });
    await until(has('app/entry/src/main/resources/base/element/string.json', Deleted));
    neverPruned();
    assert.ok(seen.some((c) => c.fsPath === tree.path('app/entry/src/main/resources/zh_CN')), 'a new folder is reported too');
  });

  // Windows refuses to remove or rename a folder while a handle is open on it or on a folder below it:
  // the watch must hold none there.
  await t.test('the folders below it can be renamed and removed while it watches', () => {
    fs.renameSync(tree.path('app/entry/src'), tree.path('app/entry/source'));
    fs.renameSync(tree.path('app/entry'), tree.path('app/moved'));
    fs.rmSync(tree.path('app/moved'), { recursive: true });
    fs.rmSync(tree.path('app/extra'), { recursive: true });
    assert.deepEqual(fs.readdirSync(tree.path('app')).sort(), ['.cache', '.hidden', '.swap.json', 'build-profile.json5', 'node_modules']);
  });
});

/** Resolves once `test` holds, looking again after each short pause; fails after 20 s. */
async function eventually(what, test) {
  for (let waited = 0; !test(); waited += 20) {
    assert.ok(waited < 20000, `${what} within 20 s`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

test('watching the folders read: only the outermost are watched; a burst too large reads each one it covers again', async (t) => {
  const tree = await makeTree({ 'ws/app/inner/': {}, 'ws/node_modules/dep/': {}, 'other/': {} });
  const [ws, inner, dep, other] = ['ws', 'ws/app/inner', 'ws/node_modules/dep', 'other'].map((p) => tree.path(p));
  const logs = [];
  const rereads = [];
  const log = { info: (m) => logs.push(m), warn: (m) => logs.push(m) };
  const watching = new Watching({ log, onChanges: () => {}, onReread: (folders) => rereads.push(folders), limit: 3, delayMs: 50 });
  t.after(async () => {
    await watching.close();
    await tree.cleanup();
  });

  watching.set([ws, inner, dep, other]);
  // The inner folder is seen by the watcher of ws; the dependency folder is not (ws's watcher skips it).
  assert.deepEqual([...watching.watchers.keys()], [ws, dep, other]);
  await Promise.all([...watching.watchers.values()].map((w) => w.ready));
  for (let i = 0; i < 40; i++) fs.writeFileSync(tree.path(`ws/f${i}.json`), '{}');
  await eventually('a folder read again', () => rereads.length > 0);
  assert.deepEqual(rereads[0], [ws, inner]);
  assert.ok(logs.includes(`more than 3 changes on disk in ${ws} at once; reading it again`), logs.join('\n'));

  // Folders that are no longer read lose their watchers; the rest keep theirs.
  const kept = watching.watchers.get(other);
  watching.set([other, inner]);
  assert.deepEqual([...watching.watchers.keys()], [other, inner]);
  assert.equal(watching.watchers.get(other), kept);
  await eventually('watchers closed', () => logs.includes(`no longer watching ${ws}`) && logs.includes(`no longer watching ${dep}`));
});

test('a folder read again whole sees what changed on disk; one never read is not read', async (t) => {
  const tree = await makeTree({
    'app/build-profile.json5': "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }] }",
    'app/entry/build-profile.json5': "{ targets: [{ name: 'default' }] }",
    'app/entry/src/main/resources/base/element/string.json': '{"string":[{"name":"one","value":"V"}]}',
    'app/entry/src/main/ets/Page.ets': 'const x = app.string.\n',
  });
  t.after(() => tree.cleanup());
  const engine = new Engine(tessaly, { publish: () => {}, log: () => {} });
  const app = tree.path('app');
  assert.equal((await engine.addFolder(app)).folder, app);
  const page = { textDocument: { uri: tessaly.Uri.file(tree.path('app/entry/src/main/ets/Page.ets')).toString() }, position: { line: 0, character: 21 } };
  assert.deepEqual(engine.completion(page).items.map((i) => i.label), ['one']);

  fs.writeFileSync(tree.path('app/entry/src/main/resources/base/element/string.json'), '{"string":[{"name":"two","value":"W"}]}');
  fs.mkdirSync(tree.path('app/entry/src/main/resources/fr/element'), { recursive: true });
  fs.writeFileSync(tree.path('app/entry/src/main/resources/fr/element/string.json'), '{"string":[{"name":"three","value":"X"}]}');
  const report = await engine.rereadFolder(app);
  assert.equal(report.folder, app);
  assert.deepEqual(engine.completion(page).items.map((i) => i.label).sort(), ['three', 'two']);
  assert.equal(await engine.rereadFolder(tree.path('app/entry')), null);
  assert.deepEqual([...engine.workspaces.keys()], [app]);
});
