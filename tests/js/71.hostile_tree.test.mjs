// Hostile workspaces on disk: trees a hundred thousand folders deep, a folder with a million entries,
// symbolic link loops, FIFOs, sockets and devices where files are expected, folders deleted while a walk
// runs, names that are not UTF-8, hold line breaks or are 255 bytes long, and folders and files the
// user may not read. Each case runs the module in a child process, so that a crash shows as a failed
// child and a hang is stopped by the child's guard, and checks the result the module promises.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { makeTree } from './support/workspace.mjs';
import { plainEnv, scratch, unprivilegedUnavailable } from './support/stress.mjs';
import { runChild } from './support/child.mjs';

const PROJECT = '{ app: {}, modules: [] }';
const MODULE = "{ name: 'entry', targets: [{ name: 'default' }] }";
const ELEMENTS = '{"string":[{"name":"a","value":"b"}]}';

// JavaScript for a child: every project below the workspace folder `dir`, as folder paths.
const projectsOf = (dir) => `tessaly.Project.findAll(tessaly.ProjectDetector.create(tessaly.Uri.file(${JSON.stringify(dir)}).toString()))
  .map((p) => p.getUri().fsPath)`;

// JavaScript for a child: the element directory "base/element" of the default target of the module
// at <dir>/app/entry, reached through the whole chain.
const elementDirectoryOf = (dir) => `(() => {
  const t = tessaly;
  const detector = t.ProjectDetector.create(t.Uri.file(${JSON.stringify(dir)}).toString());
  const project = t.Project.create(detector, ${JSON.stringify(path.join(dir, 'app'))});
  const [module] = t.Module.findAll(project);
  const [product] = t.Product.findAll(module);
  const [resource] = t.Resource.findAll(product);
  const base = t.ResourceDirectory.findAll(resource).find((d) => d.getQualifiers() === 'base');
  return t.ElementDirectory.from(base);
})()`;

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
    spawnSync(process.execPath, ['-e', `
      const fs = require('node:fs');
      process.chdir(${JSON.stringify(dir.path('ws', 'deep'))});
      let levels = 0;
      while (fs.existsSync('d')) { process.chdir('d'); levels++; }
      for (; levels > 0; levels--) { process.chdir('..'); fs.rmSync('d', { recursive: true, force: true }); }
    `], { env: plainEnv() });
    dir.cleanup();
  });
  fs.mkdirSync(dir.path('ws', 'app'), { recursive: true });
  fs.writeFileSync(dir.path('ws', 'app', 'build-profile.json5'), PROJECT);
  fs.mkdirSync(dir.path('ws', 'deep'));
  const made = spawnSync(process.execPath, ['-e', `
    const fs = require('node:fs');
    process.chdir(${JSON.stringify(dir.path('ws', 'deep'))});
    for (let i = 1; i <= ${depth}; i++) {
      fs.mkdirSync('d');
      process.chdir('d');
      if (i === ${reachable} || i === ${depth}) fs.writeFileSync('build-profile.json5', ${JSON.stringify(PROJECT)});
      if (i % 1000 === 0) fs.writeFileSync('note.txt', String(i));
    }
  `], { env: plainEnv(), encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);

  const { value: found } = runChild(`emit(${projectsOf(dir.path('ws'))});`);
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

  const { value: out } = runChild(`
    const elements = ${elementDirectoryOf(dir.path('ws'))};
    const files = tessaly.ElementJsonFile.findAll(elements);
    const refs = tessaly.ElementJsonFileReference.findAll(files[files.length - 1]);
    emit({
      projects: ${projectsOf(dir.path('ws'))},
      files: files.length,
      first: refs.map((r) => r.toJsonFormat()),
      missing: files.filter((f) => f.getContent() !== ${JSON.stringify(ELEMENTS)}).length,
    });
  `, { guardMs: 600_000 });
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
  const { value: out } = runChild(`
    const t = tessaly;
    const detector = t.ProjectDetector.create(t.Uri.file(${JSON.stringify(ws)}).toString());
    const elements = ${elementDirectoryOf(ws)};
    const resource = elements.getResourceDirectory().getResource();
    const loopDetector = t.ProjectDetector.create(t.Uri.file(${JSON.stringify(tree.path('ws/self'))}).toString());
    emit({
      projects: ${projectsOf(ws)},
      modules: t.Module.findAll(t.Project.create(detector, ${JSON.stringify(tree.path('ws/app'))})).map((m) => m.getUri().fsPath),
      loopProject: t.Project.create(detector, ${JSON.stringify(tree.path('ws/p2'))}),
      selfProject: t.Project.create(detector, ${JSON.stringify(tree.path('ws/self'))}),
      fromLoopRoot: t.Project.findAll(loopDetector).length,
      files: t.ElementJsonFile.findAll(elements).map((f) => f.getUri().fsPath),
      loopFiles: ['x.json', 'y.json', 'z.json'].map((name) => t.ElementJsonFile.create(elements, ${JSON.stringify(element)} + '/' + name)),
      directories: t.ResourceDirectory.findAll(resource).map((d) => d.getUri().fsPath),
      darkLink: t.ResourceDirectory.create(resource, ${JSON.stringify(tree.path('ws/app/entry/src/main/resources/dark'))}) !== null,
    });
  `);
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
  const { value: out } = runChild(`
    const t = tessaly;
    const fs = require('node:fs');
    const { execFileSync } = require('node:child_process');
    const ws = ${JSON.stringify(tree.path('ws'))};
    const detector = t.ProjectDetector.create(t.Uri.file(ws).toString());
    const elements = ${elementDirectoryOf(tree.path('ws'))};
    const project = t.Project.create(detector, ws + '/app');
    const file = t.ElementJsonFile.create(elements, ${JSON.stringify(tree.path(`${element}/reloaded.json`))});
    const reloaded = t.Project.create(detector, ws + '/reloaded');
    // Replaced by special files after they were read: a reload must not block on them either.
    fs.rmSync(${JSON.stringify(tree.path(`${element}/reloaded.json`))});
    execFileSync('mkfifo', [${JSON.stringify(tree.path(`${element}/reloaded.json`))}], { env: ${JSON.stringify(plainEnv())} });
    fs.rmSync(ws + '/reloaded/build-profile.json5');
    fs.symlinkSync('/dev/zero', ws + '/reloaded/build-profile.json5');
    t.ElementJsonFile.reload(file);
    t.Project.reload(reloaded);
    emit({
      projects: ${projectsOf(tree.path('ws'))},
      created: ${JSON.stringify(special)}.map((name) => t.Project.create(detector, ws + '/' + name)),
      modules: t.Module.findAll(project).map((m) => m.getUri().fsPath),
      files: t.ElementJsonFile.findAll(elements).map((f) => f.getUri().fsPath),
      createdFiles: ${JSON.stringify(specialFiles)}.map((name) => t.ElementJsonFile.create(elements, ${JSON.stringify(tree.path(element))} + '/' + name)),
      reloadedContent: file.getContent(),
      reloadedProfile: reloaded.getBuildProfileContent(),
    });
  `);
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
  const churn = spawn(process.execPath, ['-e', `
    const fs = require('node:fs');
    const path = require('node:path');
    const ws = ${JSON.stringify(ws)};
    const element = ${JSON.stringify(element)};
    for (let n = 0; ; n++) {
      const i = n % ${projects};
      const base = path.join(ws, 'p' + i);
      fs.rmSync(base, { recursive: true, force: true });
      fs.mkdirSync(path.join(base, 'a', 'b', 'c', 'd'), { recursive: true });
      for (let k = 0; k < 20; k++) fs.writeFileSync(path.join(base, 'a', 'b', 'f' + k + '.txt'), 'x');
      fs.writeFileSync(path.join(base, 'build-profile.json5'), ${JSON.stringify(PROJECT)});
      // Element files vanish, come back as a folder for a moment, and are rewritten.
      const file = path.join(element, 'e' + (n % 50) + '.json');
      fs.rmSync(file, { force: true });
      if (n % 3 === 0) {
        fs.mkdirSync(file);
        fs.rmdirSync(file);
      }
      fs.writeFileSync(file, ${JSON.stringify(ELEMENTS)});
    }
  `], { env: plainEnv(), stdio: 'ignore' });
  const stopped = new Promise((resolve) => churn.once('exit', resolve));
  t.after(async () => {
    churn.kill('SIGKILL');
    await stopped;
    dir.cleanup();
  });

  const { value: out } = runChild(`
    const t = tessaly;
    const detector = t.ProjectDetector.create(t.Uri.file(${JSON.stringify(ws)}).toString());
    const elements = ${elementDirectoryOf(ws)};
    let walks = 0, found = 0, wrong = 0, files = 0, refs = 0;
    for (let i = 0; i < 200; i++) {
      for (const project of t.Project.findAll(detector)) {
        found++;
        const folder = project.getUri().fsPath;
        const expected = folder.endsWith('/app') ? null : ${JSON.stringify(PROJECT)};
        if (expected !== null && project.getBuildProfileContent() !== expected) wrong++;
        if (!/\\/(app|p\\d+)$/.test(folder)) wrong++;
      }
      walks++;
      for (const file of t.ElementJsonFile.findAll(elements)) {
        files++;
        refs += t.ElementJsonFileReference.findAll(file).length;
        t.ElementJsonFile.reload(file);
        // Whole, empty, or cut short while it was being rewritten: never anything else.
        if (!${JSON.stringify(ELEMENTS)}.startsWith(file.getContent())) wrong++;
      }
    }
    emit({ walks, found, wrong, files, refs });
  `, { guardMs: 300_000 });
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

  const { value: out } = runChild(`
    const elements = ${elementDirectoryOf(ws)};
    const resource = elements.getResourceDirectory().getResource();
    const files = tessaly.ElementJsonFile.findAll(elements);
    emit({
      projects: ${projectsOf(ws)},
      files: files.map((f) => f.getUri().fsPath),
      refs: files.map((f) => tessaly.ElementJsonFileReference.findAll(f).length),
      directories: tessaly.ResourceDirectory.findAll(resource).map((d) => d.getUri().fsPath),
      uris: [${JSON.stringify(longWide)}, 'line\\nbreak'].map((name) => tessaly.Uri.file(${JSON.stringify(ws)} + '/' + name).fsPath),
    });
  `);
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
  const { value: out } = runChild(`
    const t = tessaly;
    const detector = t.ProjectDetector.create(t.Uri.file(${JSON.stringify(ws)}).toString());
    const project = t.Project.create(detector, ${JSON.stringify(tree.path('ws/app'))});
    const elements = ${elementDirectoryOf(ws)};
    const resource = elements.getResourceDirectory().getResource();
    const directories = t.ResourceDirectory.findAll(resource);
    const files = t.ElementJsonFile.findAll(elements);
    const locked = files.find((f) => f.getUri().fsPath.endsWith('/locked.json'));
    let parseError = null;
    try { locked.parse(); } catch (error) { parseError = { isError: error instanceof Error, code: typeof error.code }; }
    emit({
      uid: process.getuid(),
      projects: ${projectsOf(ws)},
      created: ['locked/inner', 'listonly', 'searchonly', 'unreadable']
        .map((name) => t.Project.create(detector, ${JSON.stringify(ws)} + '/' + name) !== null),
      modules: t.Module.findAll(project).map((m) => m.getModuleName()),
      directories: directories.map((d) => d.getUri().fsPath),
      lockedElements: directories.map((d) => t.ElementDirectory.from(d)).filter(Boolean)
        .map((e) => [e.getUri().fsPath, t.ElementJsonFile.findAll(e).length]),
      files: files.map((f) => [f.getUri().fsPath, f.getContent().length, t.ElementJsonFileReference.findAll(f).length]),
      parseError,
    });
  `, { unprivileged: true });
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
