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
import { diskRounds, plainEnv, scratch, unprivilegedUnavailable } from './support/stress.mjs';
import { runChild, startChild } from './support/child.mjs';
import { emulated, hostPath, runOnHost } from './support/links.mjs';
import { controlCharacterNames, posixByteNames, posixSpecialFiles, windows } from './support/platform.mjs';

const PROJECT = '{ app: {}, modules: [] }';
const MODULE = "{ name: 'entry', targets: [{ name: 'default' }] }";
const ELEMENTS = '{"string":[{"name":"a","value":"b"}]}';

// The children (tests/js/children/tree_*.cjs) reach the workspace through tree_walk.cjs: every project
// below the workspace folder, and the element directory "base/element" of the default target of the
// module at <ws>/app/entry, through the whole chain.

/// Runs the shell script `script` with the arguments `args` on the host of an emulated Windows (see
/// support/links.mjs: no double quotes in it) and fails unless it ends with status 0.
function onHost(what, script, args) {
  const status = runOnHost('sh', ['-c', script, 'sh', ...args]);
  assert.equal(status, 0, `the host could not make ${what}`);
}

// Where Windows is emulated, Wine resolves the whole path for every call: a tree made a folder at a
// time takes quadratic time (2,000 levels: a minute and a half), Node.js cannot change into a working
// folder of more than about a thousand characters there (uv_cwd fails), and nothing can be made where
// the host path grows beyond the host's PATH_MAX. The host makes these trees instead.
const deepTreeUnavailable = windows && !emulated &&
  'a tree deeper than a Windows path can name (32,767 units) is made here only by the Linux host of an emulated Windows';

/**
 * The host's form of tree_deep_make.cjs: the chain of folders "d" `depth` deep below `top`, a note
 * every thousand levels and the build profile `profileFile` at the levels `reachable` and `depth`.
 * Made bottom-up in pieces of a thousand levels, each moved into the next piece above, so that no
 * path the host is given grows beyond 2,000 bytes.
 */
function makeDeepOnHost(top, { depth, reachable, profileFile }) {
  assert.ok(depth % 1000 === 0 && reachable % 1000 === 0, 'levels in whole pieces');
  // One line: cmd.exe, which passes the script on, ends a command at a line break.
  const script = [
    'c=d; n=1; while [ $n -lt 1000 ]; do c=$c/d; n=$((n + 1)); done;',
    'cd -P -- $1 || exit 1;',
    'i=$2;',
    'while [ $i -gt 0 ]; do',
    '  mkdir -p piece/$c && printf %s $i > piece/$c/note.txt || exit 1;',
    '  if [ $i -eq $3 ] || [ $i -eq $2 ]; then cp -- $4 piece/$c/build-profile.json5 || exit 1; fi;',
    '  if [ -d below ]; then mv below/d piece/$c/ && rmdir below || exit 1; fi;',
    '  mv piece below || exit 1;',
    '  i=$((i - 1000));',
    'done;',
    'mv below/d . && rmdir below',
  ].join(' ');
  onHost(`a tree ${depth} folders deep`, script, [hostPath(top), String(depth), String(reachable), hostPath(profileFile)]);
}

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

test('a tree 100,000 folders deep is walked without a crash; the projects within path length are found', { skip: deepTreeUnavailable }, (t) => {
  const depth = 100_000;
  const reachable = 1_000;
  const dir = scratch('deep');
  t.after(() => {
    // Bottom-up with relative names: no path to the bottom fits into PATH_MAX.
    try {
      if (!emulated && fs.existsSync(dir.path('ws', 'deep'))) runChild('tree_deep_remove.cjs', { input: { top: dir.path('ws', 'deep') }, bare: true });
    } finally {
      dir.cleanup();
    }
  });
  fs.mkdirSync(dir.path('ws', 'app'), { recursive: true });
  fs.writeFileSync(dir.path('ws', 'app', 'build-profile.json5'), PROJECT);
  fs.mkdirSync(dir.path('ws', 'deep'));
  if (emulated) makeDeepOnHost(dir.path('ws', 'deep'), { depth, reachable, profileFile: dir.path('ws', 'app', 'build-profile.json5') });
  else runChild('tree_deep_make.cjs', { input: { top: dir.path('ws', 'deep'), depth, reachable, profile: PROJECT }, bare: true });

  const { value: found } = runChild('tree_projects.cjs', { input: { ws: dir.path('ws') } });
  // The project at the bottom lies 200,000 bytes down: its folder cannot be reached by path, so its
  // construction finds no folder and yields nothing. (Under Wine the walk ends sooner, where the host
  // path grows beyond the host's PATH_MAX, still below the project within reach.)
  assert.deepEqual(found.sort(), [dir.path('ws', 'app'), dir.path('ws', 'deep', ...Array(reachable).fill('d'))].sort());
});

/// `count` entries in the folder `element`: every 1000th a hard link e<i>.json to elements.json, the
/// others hard links e<i>.txt to a few text files of one byte (one directory entry each, without a
/// million inodes).
function makeWide(dir, element, count) {
  let text = null;
  let textLinks = 0;
  for (let i = 0; i < count; i++) {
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
}

/// The host's form of makeWide: the entries that are not element files are empty files of their own
/// (Wine makes a hundred a second; the host's shell makes them without starting a program for each).
function makeWideOnHost(element, count, elementsFile) {
  const script = [
    'cd -P -- $1 || exit 1;',
    'i=0;',
    'while [ $i -lt $2 ]; do',
    '  if [ $((i % 1000)) -eq 0 ]; then ln -- $3 e$i.json || exit 1; else : > e$i.txt || exit 1; fi;',
    '  i=$((i + 1));',
    'done',
  ].join(' ');
  onHost(`${count} entries`, script, [hostPath(element), String(count), hostPath(elementsFile)]);
}

test('a folder with a million entries is walked and listed', (t) => {
  const dir = scratch('wide');
  t.after(() => dir.cleanup());
  // Making a million files takes long on a disk; in memory (see scratch) the full count is used.
  const entries = dir.inMemory ? 1_000_000 : 200_000;
  t.diagnostic(`${entries} entries in ${dir.inMemory ? 'a tmpfs' : 'the temporary folder'}`);
  writeChainFiles(dir.path('ws'));
  const element = dir.path('ws', 'app', 'entry', 'src', 'main', 'resources', 'base', 'element');
  // Every 1000th entry is an element file; the folder is also a project of its own.
  fs.writeFileSync(dir.path('elements.json'), ELEMENTS);
  fs.writeFileSync(path.join(element, 'build-profile.json5'), PROJECT);
  if (emulated) makeWideOnHost(element, entries - 2, dir.path('elements.json'));
  else makeWide(dir, element, entries - 2);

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

test('FIFOs, sockets and devices named build-profile.json5 or x.json are skipped without blocking', { skip: posixSpecialFiles }, async (t) => {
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

  // Fewer under Wine, where each walk takes some ninety times as long (support/stress.mjs).
  const walks = diskRounds(200);
  const { value: out } = runChild('tree_churn_walks.cjs', { input: { ws, walks, profile: PROJECT, elements: ELEMENTS }, guardMs: 300_000 });
  t.diagnostic(`${out.walks} walks found ${out.found} projects; ${out.files} element files gave ${out.refs} entries`);
  assert.equal(out.walks, walks);
  assert.equal(out.wrong, 0, 'every project found has its folder and its whole build profile; every file its own text');
  assert.ok(out.found >= walks, 'the project that is never deleted is found on every walk');
  assert.ok(out.refs <= out.files, 'an element file gives at most its one entry');
});

// Odd names, a kind to a test, each among the entries of a whole chain (the project "app", the resource
// directory "base", the element file string.json), which the walks must go on to find. A name is text or
// bytes: folders holding a build profile, element files, and folders below "resources"; `found` names
// those among them that the module takes (folders that do not qualify as resource directories are left
// out), and `uris` names the module makes into file URIs and back.
const long = 'a'.repeat(255);
const longWide = '\u00e9'.repeat(127) + 'x'; // 255 bytes in 128 characters
const longJson = 'j'.repeat(250) + '.json';
const oddNames = [
  {
    what: 'names that are not UTF-8 are left out: their paths cannot be written as text',
    skip: posixByteNames,
    folders: [[0xff, 0xfe], Array(255).fill(0xff)],
    elements: [[0xc3, 0x28, 0x2e, 0x6a, 0x73, 0x6f, 0x6e]],
    directories: [[0x7a, 0x68, 0x5f, 0xff]],
    found: { folders: [], elements: [], directories: [] },
    uris: [],
  },
  {
    what: 'names that hold line breaks, tabs or returns',
    skip: controlCharacterNames,
    folders: ['line\nbreak', 'tab\tand\rreturn'],
    elements: ['a\nb.json'],
    directories: ['zh_CN\n'],
    found: { folders: ['line\nbreak', 'tab\tand\rreturn'], elements: ['a\nb.json'], directories: [] },
    uris: ['line\nbreak'],
  },
  {
    what: 'names 255 bytes long',
    skip: false,
    folders: [long, longWide],
    elements: [longJson],
    directories: [long, 'dark'],
    found: { folders: [long, longWide], elements: [longJson], directories: ['dark'] },
    uris: [longWide],
  },
];

for (const { what, skip, folders, elements, directories, found, uris } of oddNames) {
  test(what, { skip }, async (t) => {
    const tree = await makeTree({});
    t.after(() => tree.cleanup());
    const ws = tree.path('ws');
    writeChainFiles(ws);
    const resources = path.join(ws, 'app', 'entry', 'src', 'main', 'resources');
    const element = path.join(resources, 'base', 'element');
    const below = (folder, name) => Buffer.concat([Buffer.from(folder), Buffer.from('/'), Buffer.from(name)]);
    for (const name of folders) {
      fs.mkdirSync(below(ws, name));
      fs.writeFileSync(below(below(ws, name), 'build-profile.json5'), PROJECT);
    }
    for (const name of elements) fs.writeFileSync(below(element, name), ELEMENTS);
    for (const name of directories) fs.mkdirSync(below(resources, name));

    const { value: out } = runChild('tree_odd_names.cjs', { input: { ws, names: uris } });
    const all = (folder, names) => names.map((name) => path.join(folder, name)).sort();
    assert.deepEqual(out.projects.sort(), all(ws, ['app', ...found.folders]));
    assert.deepEqual(out.files.sort(), all(element, ['string.json', ...found.elements]));
    assert.deepEqual(out.refs, out.files.map(() => 1));
    assert.deepEqual(out.directories.sort(), all(resources, ['base', ...found.directories]));
    assert.deepEqual(out.uris, uris.map((name) => path.join(ws, name)));
  });
}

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
