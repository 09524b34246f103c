// Project: discovery under a workspace folder (pruning, links, nesting), the project check, the build
// profile as text and as a value, reload, parent identity and lifetime, and argument errors.
import test from 'node:test';
import assert from 'node:assert/strict';
import tessaly from './support/load.mjs';
import { makeTree, withTree, prunedComponent } from './support/workspace.mjs';
import { runChild, unprivilegedSkip } from './support/child.mjs';
import fs, { realpathSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { expectThrows, startingWith } from './support/errors.mjs';
import { caseInsensitive, linksToFilesShowAsFiles, posixByteNames, posixSpecialFiles } from './support/platform.mjs';

const { ProjectDetector, Project, Module, Uri } = tessaly;

const VALID = '{ app: {}, modules: [] }';
const MODULE = '{ name: "entry", targets: [{ name: "default" }] }';

const detectorFor = (folder) => ProjectDetector.create(Uri.file(folder).toString());
const foundPaths = (folder) => Project.findAll(detectorFor(folder)).map((p) => p.getUri().fsPath);

test('the temporary folder is one a workspace walk enters', () => {
  // Every discovery test below relies on it; a TMPDIR inside a hidden folder would empty them all.
  const base = realpathSync(tmpdir());
  assert.equal(prunedComponent(base), undefined, `the temporary folder ${base} lies in a pruned folder; set TMPDIR`);
});

test('findAll: one project with its folder, build profile location, text and value', async () => {
  const text = '// the app\n{\n  app: { bundleName: "x" }, /* none yet */\n  modules: [],\n}\n';
  await withTree({ 'ws/app/build-profile.json5': text }, (tree) => {
    const detector = detectorFor(tree.path('ws'));
    const projects = Project.findAll(detector);
    assert.equal(projects.length, 1);
    const [project] = projects;
    assert.ok(project instanceof Project);
    assert.equal(project.getUri().fsPath, tree.path('ws/app'));
    assert.equal(project.getUri().toString(), Uri.file(tree.path('ws/app')).toString());
    assert.equal(project.getBuildProfileUri().fsPath, tree.path('ws/app/build-profile.json5'));
    assert.equal(project.getBuildProfileContent(), text);
    assert.deepEqual(project.getParsedBuildProfile(), { app: { bundleName: 'x' }, modules: [] });
    // New Uri objects on every call, the same detector object every time.
    assert.notEqual(project.getUri(), project.getUri());
    assert.notEqual(project.getBuildProfileUri(), project.getBuildProfileUri());
    assert.equal(project.getProjectDetector(), detector);
    assert.equal(project.getProjectDetector(), project.getProjectDetector());
    // Nothing is cached: a second walk gives new, equal projects.
    const [again] = Project.findAll(detector);
    assert.notEqual(again, project);
    assert.equal(again.getUri().toString(), project.getUri().toString());
  });
});

test('findAll: pruning, nesting, module folders, links and odd entries', async () => {
  const deep = 'ws/deep/' + Array.from({ length: 14 }, (_, i) => `d${i}`).join('/');
  const tree = await makeTree({
    'ws/app/build-profile.json5': VALID,
    'ws/app/entry/build-profile.json5': MODULE, // a module folder: "targets", no "app"
    'ws/app/nested/build-profile.json5': VALID, // a project inside a project
    'ws/app/nested/inner/build-profile.json5': VALID,
    // Pruned at several depths.
    'ws/node_modules/pkg/build-profile.json5': VALID,
    'ws/lib/node_modules/pkg/build-profile.json5': VALID,
    'ws/a/b/c/oh_modules/pkg/build-profile.json5': VALID,
    'ws/app/oh_modules/dep/build-profile.json5': VALID,
    'ws/app/entry/node_modules/x/y/build-profile.json5': VALID,
    'ws/.git/build-profile.json5': VALID,
    'ws/x/.hidden/p/build-profile.json5': VALID,
    'ws/app/.cache/deep/er/build-profile.json5': VALID,
    'ws/.p/build-profile.json5': VALID,
    // Names that only resemble pruned ones.
    'ws/near/node_modules_x/build-profile.json5': VALID,
    'ws/near/xoh_modules/build-profile.json5': VALID,
    'ws/near/a.b/build-profile.json5': VALID,
    'ws/near/Node_Modules/build-profile.json5': VALID,
    // Deeper than the walker's limit of open directory handles.
    [`${deep}/build-profile.json5`]: VALID,
    // Links are yielded as links and never entered or read.
    'ws/linked': { symlink: 'app' },
    'ws/lp/build-profile.json5': { symlink: '../app/build-profile.json5' },
    'ws/dangling': { symlink: 'missing' },
    'ws/loop': { symlink: '.' },
    // An entry with the right name that is not a regular file (FIFOs: see the reading test), and names
    // that are not exact.
    'ws/dirprofile/build-profile.json5/': {},
    'ws/upper/Build-Profile.json5': VALID,
    'ws/spaced/build-profile.json5 ': VALID,
    'ws/suffix/build-profile.json5.bak': VALID,
  });
  try {
    const found = foundPaths(tree.path('ws'));
    const expected = [
      'ws/app', 'ws/app/nested', 'ws/app/nested/inner', 'ws/near/node_modules_x', 'ws/near/xoh_modules',
      'ws/near/a.b', 'ws/near/Node_Modules', deep,
      // Under Wine the link to a build profile is shown as the file it leads to, so ws/lp is a project.
      ...(linksToFilesShowAsFiles ? ['ws/lp'] : []),
    ].map((p) => tree.path(p));
    assert.deepEqual([...found].sort(), [...expected].sort());
    // Pre-order: a folder's project comes before the projects inside it.
    assert.ok(found.indexOf(tree.path('ws/app')) < found.indexOf(tree.path('ws/app/nested')));
    assert.ok(found.indexOf(tree.path('ws/app/nested')) < found.indexOf(tree.path('ws/app/nested/inner')));
    // What the walk does not take, construction from a folder does: through the link to a build profile,
    // and into a pruned folder.
    const detector = detectorFor(tree.path('ws'));
    const linked = Project.create(detector, tree.path('ws/lp'));
    assert.ok(linked);
    assert.equal(linked.getBuildProfileContent(), VALID);
    assert.equal(linked.getBuildProfileUri().fsPath, tree.path('ws/lp/build-profile.json5'));
    assert.equal(Project.create(detector, tree.path('ws/linked')).getUri().fsPath, tree.path('ws/linked'));
    assert.ok(Project.create(detector, tree.path('ws/node_modules/pkg')));
    for (const folder of ['ws/app/entry', 'ws/dirprofile', 'ws/dangling', 'ws/loop']) {
      assert.equal(Project.create(detector, tree.path(folder)), null, folder);
    }
    // The walk takes only the exact listed name; construction opens build-profile.json5, which a file
    // system that folds case finds as Build-Profile.json5.
    const upper = Project.create(detector, tree.path('ws/upper'));
    assert.equal(upper === null ? null : upper.getBuildProfileContent(), caseInsensitive() ? VALID : null, 'ws/upper');
  } finally {
    await tree.cleanup();
  }
});

test('findAll: a workspace inside a pruned folder finds nothing, at any depth of that folder', async () => {
  const tree = await makeTree({
    '.cache/ws/app/build-profile.json5': VALID,
    'node_modules/ws/app/build-profile.json5': VALID,
    'a/.hidden/b/c/ws/app/build-profile.json5': VALID,
    'oh_modules/build-profile.json5': VALID,
  });
  try {
    for (const root of ['.cache/ws', '.cache/ws/app', 'node_modules/ws', 'a/.hidden/b/c/ws', 'oh_modules']) {
      assert.deepEqual(foundPaths(tree.path(root)), [], root);
    }
    // Construction applies no such filter.
    assert.ok(Project.create(detectorFor(tree.root), tree.path('.cache/ws/app')));
  } finally {
    await tree.cleanup();
  }
});

test('findAll: the workspace root may be a link to a folder, or the build profile itself', async () => {
  await withTree({
    'real/app/build-profile.json5': VALID,
    'real/app/sub/build-profile.json5': VALID,
    'alias': { symlink: 'real' },
    'alias2': { symlink: 'alias' },
  }, (tree) => {
    for (const root of ['alias', 'alias2']) {
      // The walk goes through the root link; paths stay under the link's own path.
      assert.deepEqual(foundPaths(tree.path(root)).sort(), [tree.path(`${root}/app`), tree.path(`${root}/app/sub`)], root);
    }
    const [project, ...rest] = Project.findAll(detectorFor(tree.path('real/app/build-profile.json5')));
    assert.equal(rest.length, 0);
    assert.equal(project.getUri().fsPath, tree.path('real/app'));
    assert.equal(project.getBuildProfileUri().fsPath, tree.path('real/app/build-profile.json5'));
  });
});

test('findAll and create: an unreadable folder or file is left out, the walk goes on', { skip: unprivilegedSkip() }, async () => {
  await withTree({
    'ws/locked/': { dir: true, mode: 0o000 },
    'ws/locked/inner/build-profile.json5': VALID,
    'ws/noread/build-profile.json5': { text: VALID, mode: 0o000 },
    'ws/ok/build-profile.json5': VALID,
    'ws/ok/deeper/build-profile.json5': VALID,
  }, (tree) => {
    fs.chmodSync(tree.root, 0o755);
    const { value } = runChild('project_unreadable.cjs', { input: { ws: tree.path('ws') }, unprivileged: true });
    assert.deepEqual(value.found, [tree.path('ws/ok'), tree.path('ws/ok/deeper')]);
    assert.deepEqual(value.created, [false, false, true]);
  });
});

test('the project check and the JSON5 rules decide which build profiles make a project', async () => {
  const bytes = (...parts) => Buffer.concat(parts.map((p) => (typeof p === 'string' ? Buffer.from(p) : Buffer.from(p))));
  const cases = [
    // build-profile.json5 content, is a project
    [VALID, true],
    ['// comment\n{ "app": { }, /* block */ "modules": [ ], }', true],
    ["{ 'app': { a: 1, }, modules: [1, 'x', { srcPath: './e' },], }", true],
    ['{ app: {}, modules: [], count: 0x10, half: .5, big: +Infinity, s: "a\\\nb" }', true],
    ['{ app: {}, modules: [] }\n// trailing comment\n', true],
    ['\uFEFF{ app: {}, modules: [] }', true],
    ['{ app: [], app: {}, modules: [] }', true], // the later member wins
    ['{ app: {}, app: [], modules: [] }', false],
    ['[]', false],
    [`[${VALID}]`, false],
    ['null', false],
    ['"text"', false],
    ['5', false],
    ['{ modules: [] }', false],
    ['{ app: {} }', false],
    ['{ app: [], modules: [] }', false],
    ['{ app: {}, modules: {} }', false],
    ['{ app: "x", modules: [] }', false],
    ['{ app: null, modules: [] }', false],
    ['{ App: {}, modules: [] }', false],
    ['', false],
    ['  \n ', false],
    ['// only a comment', false],
    [`${VALID} trailing`, false],
    [`${VALID} {}`, false],
    ['{ app: {}, modules: [] ', false],
    ['{ app: {}, modules: [], n: 99999999999999999999 }', false], // beyond the signed 64-bit range
    ['{ app: {}, modules: [], n: -0x10 }', false], // a signed hexadecimal literal
    [bytes('{ app: {}, modules: [], x: "', [0xff, 0xfe], '" }'), false], // not UTF-8
  ];
  const table = Object.fromEntries(cases.map(([content], i) => [`ws/c${i}/build-profile.json5`, content]));
  await withTree(table, (tree) => {
    const detector = detectorFor(tree.path('ws'));
    const found = new Set(foundPaths(tree.path('ws')));
    cases.forEach(([content, expected], i) => {
      const folder = tree.path(`ws/c${i}`);
      const label = JSON.stringify(String(content));
      assert.equal(found.has(folder), expected, `findAll ${label}`);
      const project = Project.create(detector, folder);
      assert.equal(project !== null, expected, `create ${label}`);
      if (project) assert.equal(project.getBuildProfileContent(), String(content));
    });
  });
});

test('create: the folder as a path or as URI text; anything else gives null', async () => {
  await withTree({
    'ws/app/build-profile.json5': VALID,
    'ws/a b/build-profile.json5': VALID,
    'ws/file.txt': VALID,
    'elsewhere/p/build-profile.json5': VALID,
  }, (tree) => {
    const detector = detectorFor(tree.path('ws'));
    const app = tree.path('ws/app');
    const uris = [app, Uri.file(app).toString(), `${app}/`, `${app}/.`, `file://localhost${new URL(Uri.file(app).toString()).pathname}`]
      .map((location) => Project.create(detector, location))
      .map((project) => project.getUri().toString());
    assert.deepEqual(new Set(uris), new Set([Uri.file(app).toString()]));
    assert.equal(Project.create(detector, tree.path('ws/a b')).getUri().toString(), Uri.file(tree.path('ws/a b')).toString());
    assert.equal(Project.create(detector, Uri.file(tree.path('ws/a b')).toString()).getUri().fsPath, tree.path('ws/a b'));
    // Outside the detector's folder is fine: nothing ties the two together.
    assert.ok(Project.create(detector, tree.path('elsewhere/p')));
    for (const location of [
      tree.path('ws/nothing'), tree.path('ws/file.txt'), tree.path('ws'), `http://host${app}`, 'urn:x', 'app',
    ]) {
      assert.equal(Project.create(detector, location), null, location);
    }
    // Extra arguments are ignored.
    assert.ok(Project.create(detector, app, 5, {}));
  });
});

test('getParsedBuildProfile: the JsonValue conversion rules', async () => {
  const text = `{
    modules: [], app: {}, "b": 1, "a": 2, "10": 'ten', "9": "nine",
    nan: NaN, inf: Infinity, ninf: -Infinity, big: 9007199254740993, min: -9223372036854775808,
    nz: -0, nzd: -0.0, dup: 1, dup: 2, hex: 0xFF, lead: .5, trail: 5., plus: +1.5, exp: 1e3,
    nested: { z: [1, { y: 2, x: 1 }], },
  }`;
  await withTree({ 'app/build-profile.json5': text }, (tree) => {
    const project = Project.create(detectorFor(tree.root), tree.path('app'));
    const value = project.getParsedBuildProfile();
    assert.deepEqual(Object.keys(value), [
      '9', '10', 'a', 'app', 'b', 'big', 'dup', 'exp', 'hex', 'inf', 'lead', 'min', 'modules', 'nan', 'nested', 'ninf',
      'nz', 'nzd', 'plus', 'trail',
    ]);
    assert.deepEqual(Object.keys(value.nested.z[1]), ['x', 'y']);
    assert.deepEqual(
      [value.nan, value.inf, value.ninf, value.big, value.min, value.dup, value.hex, value.lead, value.trail, value.plus, value.exp],
      [null, null, null, 2 ** 53, -(2 ** 63), 2, 255, 0.5, 5, 1.5, 1000],
    );
    assert.ok(Object.is(value.nz, 0), '-0 is an integer literal');
    assert.ok(Object.is(value.nzd, -0), '-0.0 is a double');
    // A copy on every call: changing one does not change the project.
    value.app.changed = true;
    value.modules.push(1);
    assert.deepEqual(project.getParsedBuildProfile().app, {});
    assert.deepEqual(project.getParsedBuildProfile().modules, []);
    assert.notEqual(project.getParsedBuildProfile(), project.getParsedBuildProfile());
  });
});

test('reload: both fields change together, or neither', async () => {
  const first = '{ app: { v: 1 }, modules: [] }';
  const second = '// edited\n{ app: { v: 2 }, modules: [{ srcPath: "entry" }] }';
  const tree = await makeTree({ 'ws/app/build-profile.json5': first, 'ws/app/entry/build-profile.json5': MODULE });
  try {
    const detector = detectorFor(tree.path('ws'));
    const project = Project.create(detector, tree.path('ws/app'));
    const other = Project.findAll(detector)[0];
    const uri = project.getUri().toString();
    const state = (p) => [p.getBuildProfileContent(), p.getParsedBuildProfile().app.v];
    assert.deepEqual(Module.findAll(project), []);

    await tree.add({ 'ws/app/build-profile.json5': second });
    assert.equal(Project.reload(project), undefined);
    assert.deepEqual(state(project), [second, 2]);
    // Children see the new content; another object for the same folder does not change.
    assert.deepEqual(Module.findAll(project).map((m) => m.getModuleName()), ['entry']);
    assert.deepEqual(state(other), [first, 1]);

    const keeps = [
      ['invalid JSON5', () => tree.add({ 'ws/app/build-profile.json5': '{ app: { v: 3 }, modules: [' })],
      ['failing the check', () => tree.add({ 'ws/app/build-profile.json5': '{ app: { v: 3 } }' })],
      ['empty', () => tree.add({ 'ws/app/build-profile.json5': '' })],
      ['a directory', () => { tree.remove('ws/app/build-profile.json5'); return tree.add({ 'ws/app/build-profile.json5/': {} }); }],
      ['deleted', () => tree.remove('ws/app/build-profile.json5')],
      ['folder deleted', () => tree.remove('ws/app')],
    ];
    for (const [label, change] of keeps) {
      await change();
      assert.equal(Project.reload(project), undefined, label);
      assert.deepEqual(state(project), [second, 2], label);
    }
    assert.equal(project.getUri().toString(), uri);
    assert.equal(project.getProjectDetector(), detector);
  } finally {
    await tree.cleanup();
  }
});

test('reload: the folder is taken from the project Uri and the file is read again through links', async () => {
  await withTree({
    'ws/real.json5': '{ app: { v: 1 }, modules: [] }',
    'ws/app/build-profile.json5': { symlink: '../real.json5' },
  }, async (tree) => {
    const project = Project.create(detectorFor(tree.path('ws')), tree.path('ws/app'));
    await tree.add({ 'ws/real.json5': '{ app: { v: 2 }, modules: [] }' });
    Project.reload(project);
    assert.equal(project.getParsedBuildProfile().app.v, 2);
  });
});

test('reading never blocks: FIFOs, sockets and devices in the build profile\'s place', { skip: posixSpecialFiles }, async () => {
  await withTree({
    'ws/fifo/build-profile.json5': { fifo: true },
    'ws/socket/build-profile.json5': { socket: true },
    'ws/zero/build-profile.json5': { symlink: '/dev/zero' },
    'ws/tofifo/build-profile.json5': { symlink: '../fifo/build-profile.json5' },
    'ws/later/build-profile.json5': VALID,
  }, (tree) => {
    // In a child, so a call that blocks kills the child instead of the test run.
    const { value } = runChild('project_special_files.cjs', { input: { ws: tree.path('ws') } });
    assert.deepEqual(value.created, [null, null, null, null]);
    assert.deepEqual(value.found, [tree.path('ws/later')]);
    assert.deepEqual(value.results, Array(3).fill(['undefined', VALID]));
  });
});

test('argument errors: statuses and messages', async () => {
  await withTree({ 'app/build-profile.json5': '{ app: {}, modules: [{ srcPath: "entry" }] }', 'app/entry/build-profile.json5': MODULE },
    (tree) => {
      const detector = detectorFor(tree.root);
      const project = Project.create(detector, tree.path('app'));
      const [module] = Module.findAll(project);
      const unwrapDetector = 'Unwrap value [tessaly::project_detector::ProjectDetector] from class Reference failed';
      const recover = 'Failed to recover `Project` type from napi value';
      const cases = [
        [() => Project.create(detector, 5), startingWith('Failed to convert JavaScript value `Number 5 `'), 'StringExpected'],
        [() => Project.create(detector), startingWith('Failed to convert JavaScript value `Undefined`'), 'StringExpected'],
        [() => Project.create(detector, null), startingWith('Failed to convert JavaScript value `Null`'), 'StringExpected'],
        // The detector is converted first.
        [() => Project.create(5, 5), unwrapDetector, 'InvalidArg'],
        [() => Project.create(tree.path('app'), tree.path('app')), unwrapDetector, 'InvalidArg'],
        [() => Project.create(project, tree.path('app')), unwrapDetector, 'InvalidArg'],
        [() => Project.findAll(module), unwrapDetector, 'InvalidArg'],
        [() => Project.findAll(project), unwrapDetector, 'InvalidArg'],
        [() => Project.findAll(detector.getWorkspaceFolder()), unwrapDetector, 'InvalidArg'],
        [() => Project.findAll({}), unwrapDetector, 'InvalidArg'],
        [() => Project.findAll(), unwrapDetector, 'InvalidArg'],
        [() => Project.reload(), recover, 'InvalidArg'],
        [() => Project.reload({}), recover, 'InvalidArg'],
        [() => Project.reload(module), recover, 'InvalidArg'],
        [() => Project.reload(detector), recover, 'InvalidArg'],
        [() => Project.reload('x'), recover, 'InvalidArg'],
      ];
      expectThrows(cases);
      // Receivers are checked by the engine before the module runs.
      for (const name of ['getBuildProfileContent', 'getUri', 'getProjectDetector', 'getParsedBuildProfile']) {
        assert.throws(() => Project.prototype[name].call(module), TypeError, name);
      }
      assert.equal(project.getBuildProfileContent().includes('entry'), true);
    });
});

test('lifetime: a project keeps its detector alive; a failed create keeps nothing', async () => {
  await withTree({ 'ws/app/build-profile.json5': VALID, 'ws/app/entry/build-profile.json5': MODULE }, (tree) => {
    const { value } = runChild('project_keeps_detector.cjs', { input: { ws: tree.path('ws'), nothing: tree.path('ws/nothing'), entry: tree.path('ws/app/entry') }, flags: ['--expose-gc'] });
    assert.deepEqual(value.whileHeld, ['dropped']);
    assert.equal(value.folder, tree.path('ws'));
    assert.equal(value.again, 1);
    assert.deepEqual(value.afterRelease, ['dropped', 'kept']);
  });
});

test('getParsedBuildProfile converts a copy: a setter that reloads the project midway changes nothing seen', async () => {
  const before = `{ app: { v: 1 }, modules: [{ srcPath: "m" }], tail: [1, 2, { deep: "${'x'.repeat(64)}" }] }`;
  await withTree({ 'ws/app/build-profile.json5': before }, (tree) => {
    // Setting "app" on the new object runs a setter inherited from Object.prototype, which rewrites the
    // file and reloads the project while the old value is still being converted.
    const { value } = runChild('project_reload_in_setter.cjs', { input: { file: tree.path('ws/app/build-profile.json5'), app: tree.path('ws/app') } });
    assert.equal(value.reloads, 50);
    assert.deepEqual(JSON.parse(value.first), { app: { v: 1 }, modules: [{ srcPath: 'm' }], tail: [1, 2, { deep: 'x'.repeat(64) }] });
    assert.deepEqual(JSON.parse(value.second), { app: { v: 2 }, modules: [], other: 'y'.repeat(256) });
  });
});

test('a project folder whose path is not valid UTF-8 is not found, but can be named by URI', { skip: posixByteNames }, async () => {
  await withTree({ 'ws/ok/build-profile.json5': VALID }, (tree) => {
    const bad = Buffer.concat([Buffer.from(`${tree.path('ws')}/x`), Buffer.from([0xff]), Buffer.from('y')]);
    fs.mkdirSync(bad);
    fs.writeFileSync(Buffer.concat([bad, Buffer.from('/build-profile.json5')]), VALID);
    fs.mkdirSync(Buffer.concat([bad, Buffer.from('/inner')]));
    fs.writeFileSync(Buffer.concat([bad, Buffer.from('/inner/build-profile.json5')]), VALID);
    assert.deepEqual(foundPaths(tree.path('ws')), [tree.path('ws/ok')]);
    const project = Project.create(detectorFor(tree.path('ws')), `${Uri.file(tree.path('ws')).toString()}/x%FFy`);
    assert.ok(project);
    assert.equal(project.getUri().fsPath, `${tree.path('ws')}/x\uFFFDy`);
    assert.equal(project.getBuildProfileContent(), VALID);
  });
});
