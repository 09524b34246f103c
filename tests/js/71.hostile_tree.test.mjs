// Hostile workspaces on disk: trees a hundred thousand folders deep, a folder with a million entries,
// symbolic link loops, FIFOs, sockets and devices where files are expected, folders deleted while a walk
// runs, names that are not UTF-8, hold line breaks or are 255 bytes long, and folders and files the
// user may not read. Each case runs the module in a child process, so that a crash shows as a failed
// child and a hang is stopped by the child's guard, and checks the result the module promises.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { makeTree } from './support/workspace.mjs';
import { plainEnv, scratch, unprivilegedUnavailable } from './support/stress.mjs';
import { runChild, startChild } from './support/child.mjs';

const PROJECT = '{ app: {}, modules: [] }';
const MODULE = "{ name: 'entry', targets: [{ name: 'default' }] }";
const ELEMENTS = '{"string":[{"name":"a","value":"b"}]}';

// The children (tests/js/children/tree_*.cjs) reach the workspace through tree_walk.cjs: every project
// below the workspace folder, and the element directory "base/element" of the default target of the
// module at <ws>/app/entry, through the whole chain.

function writeChainFiles(root) {
  const files = {
    'app/build-profile.json5': "{ app: {}, modules: [{ srcPath: './entry' }] }",
    'app/entry/build-profile.json5': MODULE,
    'app/entry/src/main/resources/base/element/string.json': ELEMENTS,
  };
  for (const [relative, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, relative)), { recursive: true });
    fs.writeFileSync(path.join(root, relative), text);
  }
}

test('a tree 100,000 folders deep is walked without a crash; the projects within path length are found', (t) => {
  const depth = 100_000;
  const reachable = 1_000;
  const dir = scratch('deep');
  t.after(() => {
    // Bottom-up with relative names: no path to the bottom fits into PATH_MAX.
    try {
      if (fs.existsSync(dir.path('ws', 'deep'))) runChild('tree_deep_remove.cjs', { input: { top: dir.path('ws', 'deep') }, bare: true });
    } finally {
      dir.cleanup();
    }
  });
  fs.mkdirSync(dir.path('ws', 'app'), { recursive: true });
  fs.writeFileSync(dir.path('ws', 'app', 'build-profile.json5'), PROJECT);
  fs.mkdirSync(dir.path('ws', 'deep'));
  runChild('tree_deep_make.cjs', { input: { top: dir.path('ws', 'deep'), depth, reachable, profile: PROJECT }, bare: true });

  const { value: found } = runChild('tree_projects.cjs', { input: { ws: dir.path('ws') } });
  // The project at the bottom lies 200,000 bytes down: its folder cannot be reached by path, so its
  // construction finds no folder and yields nothing.
  assert.deepEqual(found.sort(), [dir.path('ws', 'app'), dir.path('ws', 'deep', ...Array(reachable).fill('d'))].sort());
});

test('a folder with a million entries is walked and listed', (t) => {
  const dir = scratch('wide');
  t.after(() => dir.cleanup());
  // Making a million files takes long on a disk; in memory (see scratch) the full count is used.
  const entries = dir.inMemory ? 1_000_000 : 200_000;
  t.diagnostic(`${entries} entries in ${dir.inMemory ? 'a tmpfs' : 'the temporary folder'}`);
  writeChainFiles(dir.path('ws'));
  const element = dir.path('ws', 'app', 'entry', 'src', 'main', 'resources', 'base', 'element');
  // Hard links to a few files: one directory entry each, without a million inodes. Every 1000th
  // entry is an element file; the folder is also a project of its own.
  fs.writeFileSync(dir.path('elements.json'), ELEMENTS);
  fs.writeFileSync(path.join(element, 'build-profile.json5'), PROJECT);
  let text = null;
  let textLinks = 0;
  for (let i = 0; i < entries - 2; i++) {
    if (i % 1000 === 0) {
      fs.linkSync(dir.path('elements.json'), path.join(element, `e${i}.json`));
      continue;
    }
    // A file system may cap the links of one file (65000 on ext4): a new file every 60000 links.
    if (text === null || textLinks === 60_000) {
      text = dir.path(`text-${i}.txt`);
      fs.writeFileSync(text, 'x');
      textLinks = 0;
    }
    fs.linkSync(text, path.join(element, `e${i}.txt`));
    textLinks++;
  }

  const { value: out } = runChild('tree_wide.cjs', { input: { ws: dir.path('ws'), elements: ELEMENTS }, guardMs: 600_000 });
  assert.deepEqual(out.projects.sort(), [dir.path('ws', 'app'), element].sort());
  assert.equal(out.files, 1 + Math.ceil((entries - 2) / 1000));
  assert.deepEqual(out.first, ['$string:a']);
  assert.equal(out.missing, 0);
});

test('symbolic link loops are neither followed forever nor mistaken for files', async (t) => {
  const tree = await makeTree({
    'ws/app/build-profile.json5': "{ app: {}, modules: [{ srcPath: './loop/loop/loop/entry' }] }",
    'ws/app/entry/build-profile.json5': MODULE,
    'ws/app/entry/src/main/resources/base/element/string.json': ELEMENTS,
    'ws/app/loop': { symlink: '.' },                       // a folder that contains itself
    'ws/app/up': { symlink: '..' },
    'ws/a': { symlink: 'b' },                              // two links pointing at each other
    'ws/b': { symlink: 'a' },
    'ws/self': { symlink: 'self' },
    'ws/p2/build-profile.json5': { symlink: 'build-profile.json5' },
    'ws/app/entry/src/main/resources/base/element/x.json': { symlink: 'x.json' },
    'ws/app/entry/src/main/resources/base/element/y.json': { symlink: 'z.json' },
    'ws/app/entry/src/main/resources/base/element/z.json': { symlink: 'y.json' },
    'ws/app/entry/src/main/resources/dark': { symlink: '.' },
    'ws/app/entry/src/main/resources/base/element/element': { symlink: '..' },
  });
  t.after(() => tree.cleanup());
  const ws = tree.path('ws');
  const element = tree.path('ws/app/entry/src/main/resources/base/element');
  // The module, and everything below it, is reached through its source path with the links in it.
  const throughLinks = tree.path('ws/app/loop/loop/loop/entry/src/main/resources');
  const { value: out } = runChild('tree_links.cjs', {
    input: { ws, element, dark: tree.path('ws/app/entry/src/main/resources/dark') },
  });
  assert.deepEqual(out.projects, [tree.path('ws/app')]);
  // Module folders are found through links, the way a path with links names a folder.
  assert.deepEqual(out.modules, [tree.path('ws/app/loop/loop/loop/entry')]);
  assert.equal(out.loopProject, null);
  assert.equal(out.selfProject, null);
  assert.equal(out.fromLoopRoot, 0);
  assert.deepEqual(out.files, [path.join(throughLinks, 'base', 'element', 'string.json')]);
  assert.deepEqual(out.loopFiles, [null, null, null]);
  assert.deepEqual(out.directories, [path.join(throughLinks, 'base')]);
  assert.equal(out.darkLink, true, 'create follows a link to a folder with a qualifier name');
});

test('FIFOs, sockets and devices named build-profile.json5 or x.json are skipped without blocking', async (t) => {
  const element = 'ws/app/entry/src/main/resources/base/element';
  const tree = await makeTree({
    'ws/app/build-profile.json5': "{ app: {}, modules: [{ srcPath: './entry' }, { srcPath: './fifo' }, { srcPath: './zero' }] }",
    'ws/app/entry/build-profile.json5': MODULE,
    'ws/app/fifo/build-profile.json5': { fifo: true },
    'ws/app/zero/build-profile.json5': { symlink: '/dev/zero' },
    [`${element}/string.json`]: ELEMENTS,
    [`${element}/fifo.json`]: { fifo: true },
    [`${element}/socket.json`]: { socket: true },
    [`${element}/zero.json`]: { symlink: '/dev/zero' },
    [`${element}/random.json`]: { symlink: '/dev/urandom' },
    [`${element}/to-fifo.json`]: { symlink: 'fifo.json' },
    [`${element}/reloaded.json`]: ELEMENTS,
    'ws/fifo/build-profile.json5': { fifo: true },
    'ws/socket/build-profile.json5': { socket: true },
    'ws/zero/build-profile.json5': { symlink: '/dev/zero' },
    'ws/to-fifo/build-profile.json5': { symlink: '../fifo/build-profile.json5' },
    'ws/reloaded/build-profile.json5': PROJECT,
  });
  t.after(() => tree.cleanup());
  // A device node of its own (the numbers of /dev/null), where this user may make one.
  const devices = [];
  for (const relative of ['ws/device/build-profile.json5', `${element}/device.json`]) {
    fs.mkdirSync(path.dirname(tree.path(relative)), { recursive: true });
    if (spawnSync('mknod', [tree.path(relative), 'c', '1', '3'], { env: plainEnv() }).status === 0) devices.push(relative);
  }
  if (devices.length === 0) t.diagnostic('mknod is not allowed here: no device nodes of its own');

  const special = ['fifo', 'socket', 'zero', 'to-fifo', 'device'];
  const specialFiles = ['fifo.json', 'socket.json', 'zero.json', 'random.json', 'to-fifo.json', 'device.json'];
  // The child replaces <element>/reloaded.json by a FIFO and ws/reloaded's build profile by a link to
  // a device after reading them, and reloads both.
  const { value: out } = runChild('tree_unusual_files.cjs', {
    input: { ws: tree.path('ws'), element: tree.path(element), special, specialFiles, plainEnv: plainEnv() },
  });
  // ws/reloaded holds a link to a device by now.
  assert.deepEqual(out.projects, [tree.path('ws/app')]);
  assert.deepEqual(out.created, special.map(() => null));
  assert.deepEqual(out.modules, [tree.path('ws/app/entry')]);
  assert.deepEqual(out.files, [tree.path(`${element}/string.json`)], 'reloaded.json is a FIFO by now');
  assert.deepEqual(out.createdFiles, specialFiles.map(() => null));
  assert.equal(out.reloadedContent, '', 'a file that became a FIFO reloads as empty text');
  assert.equal(out.reloadedProfile, PROJECT, 'a build profile that became a device keeps the old content');
});

test('folders and files deleted while walks run give partial results, never a crash', async (t) => {
  const dir = scratch('churn');
  const projects = 60;
  const ws = dir.path('ws');
  const layout = (i) => {
    const base = path.join(ws, `p${i}`);
    fs.mkdirSync(path.join(base, 'a', 'b', 'c', 'd'), { recursive: true });
    for (let k = 0; k < 20; k++) fs.writeFileSync(path.join(base, 'a', 'b', `f${k}.txt`), 'x');
    fs.writeFileSync(path.join(base, 'build-profile.json5'), PROJECT);
  };
  for (let i = 0; i < projects; i++) layout(i);
  writeChainFiles(ws);
  const element = path.join(ws, 'app', 'entry', 'src', 'main', 'resources', 'base', 'element');
  for (let k = 0; k < 50; k++) fs.writeFileSync(path.join(element, `e${k}.json`), ELEMENTS);

  // Deletes and rebuilds project folders and element files until it is stopped.
  const churn = startChild('tree_churn.cjs', { input: { ws, element, projects, profile: PROJECT, elements: ELEMENTS }, bare: true });
  t.after(async () => {
    await churn.stop();
    dir.cleanup();
  });

  const { value: out } = runChild('tree_churn_walks.cjs', { input: { ws, profile: PROJECT, elements: ELEMENTS }, guardMs: 300_000 });
  t.diagnostic(`${out.walks} walks found ${out.found} projects; ${out.files} element files gave ${out.refs} entries`);
  assert.equal(out.walks, 200);
  assert.equal(out.wrong, 0, 'every project found has its folder and its whole build profile; every file its own text');
  assert.ok(out.found >= 200, 'the project that is never deleted is found on every walk');
  assert.ok(out.refs <= out.files, 'an element file gives at most its one entry');
});

test('names that are not UTF-8, hold line breaks or are 255 bytes long', async (t) => {
  const tree = await makeTree({});
  t.after(() => tree.cleanup());
  const ws = tree.path('ws');
  writeChainFiles(ws);
  const resources = path.join(ws, 'app', 'entry', 'src', 'main', 'resources');
  const element = path.join(resources, 'base', 'element');
  const raw = (folder, ...bytes) => Buffer.concat([Buffer.from(folder + '/'), Buffer.from(bytes)]);
  const long = 'a'.repeat(255);
  const longWide = '\u00e9'.repeat(127) + 'x';  // 255 bytes in 128 characters
  const longJson = 'j'.repeat(250) + '.json';
  const folders = [
    raw(ws, 0xff, 0xfe),                          // not UTF-8: the folder path cannot be written as text
    Buffer.from(path.join(ws, 'line\nbreak')),
    Buffer.from(path.join(ws, long)),
    Buffer.from(path.join(ws, longWide)),
    raw(ws, ...Buffer.alloc(255, 0xff)),
    Buffer.from(path.join(ws, 'tab\tand\rreturn')),
  ];
  for (const folder of folders) {
    fs.mkdirSync(folder);
    fs.writeFileSync(Buffer.concat([folder, Buffer.from('/build-profile.json5')]), PROJECT);
  }
  for (const name of [Buffer.from('a\nb.json'), Buffer.from(longJson), Buffer.from([0xc3, 0x28, 0x2e, 0x6a, 0x73, 0x6f, 0x6e])]) {
    fs.writeFileSync(Buffer.concat([Buffer.from(element + '/'), name]), ELEMENTS);
  }
  for (const name of [Buffer.from('zh_CN\n'), Buffer.from([0x7a, 0x68, 0x5f, 0xff]), Buffer.from(long), Buffer.from('dark')]) {
    fs.mkdirSync(Buffer.concat([Buffer.from(resources + '/'), name]));
  }

  const { value: out } = runChild('tree_odd_names.cjs', { input: { ws, names: [longWide, 'line\nbreak'] } });
  assert.deepEqual(out.projects.sort(), [
    path.join(ws, 'app'), path.join(ws, 'line\nbreak'), path.join(ws, long), path.join(ws, longWide),
    path.join(ws, 'tab\tand\rreturn'),
  ].sort());
  assert.deepEqual(out.files.sort(), [path.join(element, 'a\nb.json'), path.join(element, longJson), path.join(element, 'string.json')].sort());
  assert.deepEqual(out.refs, [1, 1, 1]);
  assert.deepEqual(out.directories.sort(), [path.join(resources, 'base'), path.join(resources, 'dark')].sort());
  assert.deepEqual(out.uris, [path.join(ws, longWide), path.join(ws, 'line\nbreak')]);
});

test('folders and files the user may not read are left out', async (t) => {
  const unavailable = unprivilegedUnavailable();
  if (unavailable) {
    t.skip(unavailable);
    return;
  }
  const element = 'ws/app/entry/src/main/resources/base/element';
  const tree = await makeTree({
    'ws/app/build-profile.json5': "{ app: {}, modules: [{ srcPath: './entry' }, { srcPath: './hidden' }] }",
    'ws/app/entry/build-profile.json5': MODULE,
    'ws/app/hidden/build-profile.json5': { text: MODULE, mode: 0o000 },
    [`${element}/string.json`]: ELEMENTS,
    [`${element}/locked.json`]: { text: ELEMENTS, mode: 0o000 },
    'ws/app/entry/src/main/resources/en_US/element/': { dir: true, mode: 0o000 },
    'ws/app/entry/src/main/resources/dark/': { dir: true, mode: 0o311 },
    'ws/locked/': { dir: true, mode: 0o000 },
    'ws/locked/inner/build-profile.json5': PROJECT,
    'ws/listonly/': { dir: true, mode: 0o444 },
    'ws/listonly/build-profile.json5': PROJECT,
    'ws/searchonly/': { dir: true, mode: 0o111 },
    'ws/searchonly/build-profile.json5': PROJECT,
    'ws/unreadable/build-profile.json5': { text: PROJECT, mode: 0o000 },
    'ws/readable/build-profile.json5': PROJECT,
  });
  t.after(() => tree.cleanup());
  fs.chmodSync(tree.root, 0o755);
  const ws = tree.path('ws');
  const { value: out } = runChild('tree_unreadable.cjs', { input: { ws }, unprivileged: true });
  assert.notEqual(out.uid, 0);
  // A walk cannot list a folder it may only search, nor read through one it may only list; create
  // reaches the build profile of a folder it may search without listing.
  assert.deepEqual(out.projects.sort(), [tree.path('ws/app'), tree.path('ws/readable')].sort());
  assert.deepEqual(out.created, [false, false, true, false]);
  assert.deepEqual(out.modules, ['entry']);
  const resources = tree.path('ws/app/entry/src/main/resources');
  assert.deepEqual(out.directories.sort(), [path.join(resources, 'base'), path.join(resources, 'dark'), path.join(resources, 'en_US')].sort());
  assert.deepEqual(out.lockedElements.sort(), [
    [path.join(resources, 'base', 'element'), 2],
    [path.join(resources, 'en_US', 'element'), 0],
  ].sort());
  assert.deepEqual(out.files.sort(), [
    [tree.path(`${element}/locked.json`), 0, 0],
    [tree.path(`${element}/string.json`), ELEMENTS.length, 1],
  ].sort());
  assert.deepEqual(out.parseError, { isError: true, code: 'string' });
});
