// Module: the modules a project's "modules" array names by "srcPath", the module check, the module
// name, create from a location, reload, the parent link, reading that never blocks, argument errors.
import test from 'node:test';
import path from 'node:path';
import assert from 'node:assert/strict';
import tessaly from './support/load.mjs';
import { makeTree, withTree } from './support/workspace.mjs';
import { runChild } from './support/child.mjs';
import { expectThrows, startingWith } from './support/errors.mjs';
import { posixSpecialFiles } from './support/platform.mjs';

const { ProjectDetector, Project, Module, Product, Uri } = tessaly;

const detectorFor = (folder) => ProjectDetector.create(Uri.file(folder).toString());
const profile = (modules, extra = '') => `{ app: {}, modules: ${JSON.stringify(modules)}${extra} }`;
const moduleProfile = (name, targets = '[{ name: "default" }]') => `{ name: ${JSON.stringify(name)}, targets: ${targets} }`;

test('findAll: srcPath spellings, odd entries, duplicates, in the order of "modules"', async () => {
  const tree = await makeTree({ 'other/lib/build-profile.json5': moduleProfile('lib') });
  try {
    const abs = tree.path('other/lib');
    const modules = [
      { srcPath: './entry' }, // 0
      { srcPath: 'entry' },
      { srcPath: 'entry/' },
      { srcPath: 'x/../entry' },
      { srcPath: './/entry//.' },
      { srcPath: abs }, // 5: an absolute srcPath replaces the project folder
      { srcPath: `${tree.path('other')}/./gone/../lib/` },
      { srcPath: '../app/entry' },
      { name: 'nameless' }, // resolves to the project folder, which has no "targets"
      { srcPath: 5 },
      'entry',
      null,
      { srcPath: '' },
      { srcPath: 'missing' },
      { srcPath: 'nomodule' },
      { srcPath: 'broken' },
      { srcPath: 'array' },
      { srcPath: 'targetsobj' },
      { srcPath: 'targetsstr' },
      { srcPath: 'emptytargets' }, // 19: "targets": [] is a module
      { srcPath: 'app.json5' },
      { srcPath: './entry', name: 'ignored' }, // 21: a duplicate is not skipped
    ];
    await tree.add({
      'ws/app/build-profile.json5': profile(modules),
      'ws/app/entry/build-profile.json5': moduleProfile('entry'),
      'ws/app/nomodule/other.json5': '{}',
      'ws/app/broken/build-profile.json5': '{ targets: [',
      'ws/app/array/build-profile.json5': '[{ targets: [] }]',
      'ws/app/targetsobj/build-profile.json5': '{ targets: {} }',
      'ws/app/targetsstr/build-profile.json5': '{ targets: "default" }',
      'ws/app/emptytargets/build-profile.json5': '{ targets: [], }',
      'ws/app/app.json5': '{ targets: [] }',
    });
    const project = Project.create(detectorFor(tree.path('ws')), tree.path('ws/app'));
    const found = Module.findAll(project);
    const entry = Uri.file(tree.path('ws/app/entry')).toString();
    assert.deepEqual(found.map((m) => m.getUri().toString()), [
      entry, entry, entry, entry, entry, Uri.file(abs).toString(), Uri.file(abs).toString(), entry,
      Uri.file(tree.path('ws/app/emptytargets')).toString(), entry,
    ]);
    assert.deepEqual(found.map((m) => m.getModuleName()), [
      'entry', 'entry', 'entry', 'entry', 'entry', 'lib', 'lib', 'entry', '', 'entry',
    ]);
    assert.equal(new Set(found).size, found.length, 'every module is its own object');
    for (const m of found) {
      assert.ok(m instanceof Module);
      assert.equal(m.getProject(), project);
      assert.equal(m.getBuildProfileUri().fsPath, path.join(m.getUri().fsPath, 'build-profile.json5'));
    }
    assert.deepEqual(found[8].getParsedBuildProfile(), { targets: [] });
    // Nothing is cached.
    assert.notEqual(Module.findAll(project)[0], found[0]);
  } finally {
    await tree.cleanup();
  }
});

test('findAll: entries without a string srcPath name the project folder itself', async () => {
  const both = '{ app: {}, modules: [{}, { srcPath: 7 }, { srcPath: "" }, "x", 3], name: "root", targets: [{ name: "default" }] }';
  await withTree({ 'ws/app/build-profile.json5': both }, (tree) => {
    const project = Project.create(detectorFor(tree.path('ws')), tree.path('ws/app'));
    const found = Module.findAll(project);
    assert.deepEqual(found.map((m) => m.getUri().fsPath), Array(5).fill(tree.path('ws/app')));
    assert.deepEqual(found.map((m) => m.getModuleName()), Array(5).fill('root'));
    assert.equal(found[0].getBuildProfileContent(), both);
  });
});

test('the module check, the module name and the text as read', async () => {
  const cases = [
    // module build-profile.json5, name or null for no module
    ['{ name: "entry", targets: [] }', 'entry'],
    ['// c\n{ targets: [{ name: "default", },], name: \'ü\', }', 'ü'],
    ['{ targets: [] }', ''],
    ['{ name: 42, targets: [] }', ''],
    ['{ name: null, targets: [] }', ''],
    ['{ name: "first", name: "second", targets: [] }', 'second'],
    ['{ app: {}, modules: [], targets: [] }', ''],
    ['{ info: { name: "deep" }, targets: [] }', ''],
    ['{ targets: {} }', null],
    ['{ targets: "default" }', null],
    ['{ targets: null }', null],
    ['{ Targets: [] }', null],
    ['{ name: "x" }', null],
    ['[{ targets: [] }]', null],
    ['"targets"', null],
    ['', null],
    ['{ targets: [], }, ', null],
    ['{ targets: [] } x', null],
    [Buffer.from([0x7b, 0x20, 0x6e, 0x3a, 0x22, 0xc3, 0x28, 0x22, 0x2c, 0x20, 0x74, 0x61, 0x72, 0x67, 0x65, 0x74, 0x73, 0x3a, 0x5b, 0x5d, 0x7d]), null],
  ];
  const table = { 'ws/app/build-profile.json5': profile(cases.map((_, i) => ({ srcPath: `m${i}` }))) };
  cases.forEach(([content], i) => { table[`ws/app/m${i}/build-profile.json5`] = content; });
  await withTree(table, (tree) => {
    const project = Project.create(detectorFor(tree.path('ws')), tree.path('ws/app'));
    const byFolder = new Map(Module.findAll(project).map((m) => [m.getUri().fsPath, m]));
    cases.forEach(([content, name], i) => {
      const folder = tree.path(`ws/app/m${i}`);
      const label = JSON.stringify(String(content));
      const created = Module.create(project, folder);
      assert.equal(created === null ? null : created.getModuleName(), name, `create ${label}`);
      assert.equal(byFolder.has(folder) ? byFolder.get(folder).getModuleName() : null, name, `findAll ${label}`);
      if (created) assert.equal(created.getBuildProfileContent(), String(content));
    });
  });
});

test('create: a path or URI text; the folder need not be listed; other text gives null or the root', async () => {
  await withTree({
    'ws/app/build-profile.json5': profile([]),
    'ws/app/unlisted/build-profile.json5': moduleProfile('unlisted'),
    'ws/a b/build-profile.json5': moduleProfile('spaced'),
    'ws/linked/build-profile.json5': { symlink: '../app/unlisted/build-profile.json5' },
    'ws/app/file.json5': moduleProfile('file'),
  }, (tree) => {
    const project = Project.create(detectorFor(tree.path('ws')), tree.path('ws/app'));
    const folder = tree.path('ws/app/unlisted');
    const uris = [folder, Uri.file(folder).toString(), `${folder}/`, `file://localhost${new URL(Uri.file(folder).toString()).pathname}`]
      .map((location) => Module.create(project, location).getUri().toString());
    assert.deepEqual(new Set(uris), new Set([Uri.file(folder).toString()]));
    const spaced = Module.create(project, Uri.file(tree.path('ws/a b')).toString());
    assert.deepEqual([spaced.getModuleName(), spaced.getUri().fsPath], ['spaced', tree.path('ws/a b')]);
    // Construction reads through a link to the build profile.
    assert.equal(Module.create(project, tree.path('ws/linked')).getModuleName(), 'unlisted');
    for (const location of [tree.path('ws/missing'), tree.path('ws/app/file.json5'), 'http://host/x', 'urn:m', 'unlisted']) {
      assert.equal(Module.create(project, location), null, location);
    }
    assert.equal(Module.create(project, folder).getProject(), project);
  });
});

test('create: a location without a local path never reads from the working directory', async () => {
  await withTree({ 'build-profile.json5': moduleProfile('cwd') }, (tree) => {
    const { value } = runChild('module_without_local_path.cjs', { cwd: tree.root });
    // The working directory's own module is found when asked for by path, so the nulls mean what they say.
    assert.deepEqual(value, { remote: null, opaque: null, ipHost: null, here: 'cwd' });
  });
});

test('reload: targets and text change together or not at all; the name never changes', async () => {
  const first = moduleProfile('entry');
  const second = '// more\n{ name: "renamed", targets: [{ name: "default" }, { name: "test" }] }';
  const tree = await makeTree({
    'ws/app/build-profile.json5': profile([{ srcPath: 'entry' }]),
    'ws/app/entry/build-profile.json5': first,
  });
  try {
    const project = Project.create(detectorFor(tree.path('ws')), tree.path('ws/app'));
    const [module] = Module.findAll(project);
    const [other] = Module.findAll(project);
    const state = (m) => [m.getBuildProfileContent(), m.getParsedBuildProfile().targets.map((t) => t.name), m.getModuleName()];
    await tree.add({ 'ws/app/entry/build-profile.json5': second });
    assert.equal(Module.reload(module), undefined);
    assert.deepEqual(state(module), [second, ['default', 'test'], 'entry']);
    assert.deepEqual(state(other), [first, ['default'], 'entry']);
    assert.equal(module.getProject(), project);
    const keeps = [
      ['invalid', () => tree.add({ 'ws/app/entry/build-profile.json5': '{ targets: [ ' })],
      ['no targets', () => tree.add({ 'ws/app/entry/build-profile.json5': '{ name: "x", targets: {} }' })],
      ['a project profile', () => tree.add({ 'ws/app/entry/build-profile.json5': profile([]) })],
      ['deleted', () => tree.remove('ws/app/entry/build-profile.json5')],
      ['folder deleted', () => tree.remove('ws/app/entry')],
    ];
    for (const [label, change] of keeps) {
      await change();
      assert.equal(Module.reload(module), undefined, label);
      assert.deepEqual(state(module), [second, ['default', 'test'], 'entry'], label);
    }
    assert.equal(module.getUri().fsPath, tree.path('ws/app/entry'));
  } finally {
    await tree.cleanup();
  }
});

test('modules read the project as it is now, and products see a module reload', async () => {
  const tree = await makeTree({
    'ws/app/build-profile.json5': profile([{ srcPath: 'a' }]),
    'ws/app/a/build-profile.json5': moduleProfile('a'),
    'ws/app/b/build-profile.json5': moduleProfile('b', '[{ name: "x" }, { name: "y" }]'),
  });
  try {
    const project = Project.create(detectorFor(tree.path('ws')), tree.path('ws/app'));
    assert.deepEqual(Module.findAll(project).map((m) => m.getModuleName()), ['a']);
    await tree.add({ 'ws/app/build-profile.json5': profile([{ srcPath: 'b' }, { srcPath: 'a' }]) });
    Project.reload(project);
    const [b] = Module.findAll(project);
    assert.deepEqual(Module.findAll(project).map((m) => m.getModuleName()), ['b', 'a']);
    const products = Product.findAll(b);
    await tree.add({ 'ws/app/b/build-profile.json5': moduleProfile('b', '[{ name: "y", source: { sourceRoots: ["gen"] } }]') });
    Module.reload(b);
    assert.equal(products[0].getCurrentTargetConfig(), null);
    assert.deepEqual(products[1].getSourceDirectories().map((u) => u.fsPath), [tree.path('ws/app/b/gen')]);
  } finally {
    await tree.cleanup();
  }
});

test('reading never blocks: FIFOs, sockets and devices in the build profile\'s place', { skip: posixSpecialFiles }, async () => {
  await withTree({
    'ws/app/build-profile.json5': profile([{ srcPath: 'fifo' }, { srcPath: 'socket' }, { srcPath: 'zero' }, { srcPath: 'ok' }]),
    'ws/app/fifo/build-profile.json5': { fifo: true },
    'ws/app/socket/build-profile.json5': { socket: true },
    'ws/app/zero/build-profile.json5': { symlink: '/dev/zero' },
    'ws/app/ok/build-profile.json5': moduleProfile('ok'),
  }, (tree) => {
    const { value } = runChild('module_special_files.cjs', { input: { app: tree.path('ws/app') } });
    assert.deepEqual(value.found, ['ok']);
    assert.deepEqual(value.created, [null, null, null]);
    const content = moduleProfile('ok');
    assert.deepEqual(value.reloaded, ['fifo', 'zero', 'socket'].map((kind) => [kind, 'undefined', 'ok', content]));
  });
});

test('argument errors: statuses and messages', async () => {
  await withTree({
    'ws/app/build-profile.json5': profile([{ srcPath: 'entry' }]),
    'ws/app/entry/build-profile.json5': moduleProfile('entry'),
  }, (tree) => {
    const detector = detectorFor(tree.path('ws'));
    const project = Project.create(detector, tree.path('ws/app'));
    const [module] = Module.findAll(project);
    const before = module.getBuildProfileContent();
    const unwrapProject = 'Unwrap value [tessaly::project::Project] from class Reference failed';
    const recover = 'Failed to recover `Module` type from napi value';
    const cases = [
      [() => Module.create(project, 5), startingWith('Failed to convert JavaScript value `Number 5 `'), 'StringExpected'],
      [() => Module.create(project), startingWith('Failed to convert JavaScript value `Undefined`'), 'StringExpected'],
      [() => Module.create(detector, tree.path('ws/app/entry')), unwrapProject, 'InvalidArg'],
      [() => Module.create(module, tree.path('ws/app/entry')), unwrapProject, 'InvalidArg'],
      [() => Module.create('x', 5), unwrapProject, 'InvalidArg'],
      [() => Module.findAll(module), unwrapProject, 'InvalidArg'],
      [() => Module.findAll(detector), unwrapProject, 'InvalidArg'],
      [() => Module.findAll({}), unwrapProject, 'InvalidArg'],
      [() => Module.findAll(), unwrapProject, 'InvalidArg'],
      [() => Module.reload(), recover, 'InvalidArg'],
      [() => Module.reload({}), recover, 'InvalidArg'],
      [() => Module.reload(project), recover, 'InvalidArg'],
      [() => Module.reload(Product.findAll(module)[0]), recover, 'InvalidArg'],
    ];
    expectThrows(cases);
    for (const name of ['getModuleName', 'getUri', 'getProject']) {
      assert.throws(() => Module.prototype[name].call(project), TypeError, name);
    }
    assert.equal(module.getBuildProfileContent(), before);
    // Extra arguments are ignored.
    assert.equal(Module.create(project, tree.path('ws/app/entry'), 1, 2).getModuleName(), 'entry');
    assert.equal(module.getProject({}), project);
  });
});

test('getParsedBuildProfile converts a copy: a setter that reloads the module midway changes nothing seen', async () => {
  const before = `{ name: "entry", targets: [{ name: "default", extra: "${'x'.repeat(64)}" }], zz: [1, 2, 3] }`;
  await withTree({
    'ws/app/build-profile.json5': profile([{ srcPath: 'entry' }]),
    'ws/app/entry/build-profile.json5': before,
  }, (tree) => {
    // Setting "name" on the new object runs a setter inherited from Object.prototype, which rewrites the
    // file and reloads the module while the old value is still being converted.
    const { value } = runChild('module_reload_in_setter.cjs', { input: { file: tree.path('ws/app/entry/build-profile.json5'), app: tree.path('ws/app') } });
    assert.deepEqual(JSON.parse(value.first), { name: 'entry', targets: [{ name: 'default', extra: 'x'.repeat(64) }], zz: [1, 2, 3] });
    // The first conversion meets "name" twice (the module's and its target's), so it reloaded twice.
    assert.deepEqual(JSON.parse(value.second), { name: 'n2', targets: [], other: 'y'.repeat(256) });
    assert.equal(value.name, 'entry');
  });
});
