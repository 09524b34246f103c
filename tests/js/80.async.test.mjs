// The asynchronous twins: the same results as the synchronous calls, the same argument errors as
// rejections, the parent's state as it was when the call was made, and calls that outlive their host
// (terminated workers, an exiting process, many calls at once).
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import tessaly from './support/load.mjs';
import { makeTree, withTree } from './support/workspace.mjs';
import { runChild } from './support/child.mjs';
import { guard, memoryUnchecked } from './support/emulation.mjs';

const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory, ElementJsonFile,
  ElementJsonFileReference, Uri } = tessaly;

const sanitized = /libasan/.test(process.env.LD_PRELOAD ?? '');
// The children of the worker and many-calls tests run several times slower under the sanitizer runtime,
// and slower again on a small or busy machine; their guard only has to tell a hang from slow progress.
const childGuardMs = sanitized ? 600_000 : 120_000;
const example = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../examples/workspace');
const detectorFor = (folder) => ProjectDetector.create(Uri.file(folder).toString());

// The whole model below a detector, read by `calls` (the synchronous or the asynchronous ones), as plain
// data, with the check that every child's parent getter gives the very object it was made from.
async function describe(detector, calls) {
  const out = [];
  for (const project of await calls.projects(detector)) {
    assert.equal(project.getProjectDetector(), detector);
    out.push(['project', project.getUri().fsPath, project.getBuildProfileContent()]);
    for (const module of await calls.modules(project)) {
      assert.equal(module.getProject(), project);
      out.push(['module', module.getModuleName(), module.getUri().fsPath]);
      for (const product of Product.findAll(module)) {
        for (const resource of await calls.resources(product)) {
          assert.equal(resource.getProduct(), product);
          out.push(['resource', resource.getUri().fsPath]);
          for (const directory of await calls.directories(resource)) {
            assert.equal(directory.getResource(), resource);
            out.push(['directory', directory.getUri().fsPath, directory.getQualifiers()]);
            const elements = await calls.elements(directory);
            if (elements === null) continue;
            assert.equal(elements.getResourceDirectory(), directory);
            for (const file of await calls.files(elements)) {
              assert.equal(file.getElementDirectory(), elements);
              out.push(['file', file.getUri().fsPath, file.getContent()]);
              for (const ref of await calls.references(file)) {
                assert.ok(ref instanceof ElementJsonFileReference);
                assert.equal(ref.getElementJsonFile(), file);
                out.push(['entry', ref.getFullElementType(), ref.getNameFullText(), ref.getValueFullText(),
                  ref.getNameStart(), ref.getNameEnd(), ref.getValueStart(), ref.getValueEnd(), ref.toEtsFormat()]);
              }
            }
          }
        }
      }
    }
  }
  return out;
}

const sync = {
  projects: (d) => Project.findAll(d),
  modules: (p) => Module.findAll(p),
  resources: (p) => Resource.findAll(p),
  directories: (r) => ResourceDirectory.findAll(r),
  elements: (d) => ElementDirectory.from(d),
  files: (e) => ElementJsonFile.findAll(e),
  references: (f) => ElementJsonFileReference.findAll(f),
};
const async = {
  projects: (d) => Project.findAllAsync(d),
  modules: (p) => Module.findAllAsync(p),
  resources: (p) => Resource.findAllAsync(p),
  directories: (r) => ResourceDirectory.findAllAsync(r),
  elements: (d) => ElementDirectory.fromAsync(d),
  files: (e) => ElementJsonFile.findAllAsync(e),
  references: (f) => ElementJsonFileReference.findAllAsync(f),
};

test('every twin gives what its synchronous call gives, as instances of the same classes', async () => {
  const detector = detectorFor(example);
  const expected = await describe(detector, sync);
  assert.ok(expected.filter(([kind]) => kind === 'file').length >= 10);
  assert.ok(expected.filter(([kind]) => kind === 'entry').length >= 20);
  assert.deepEqual(await describe(detector, async), expected);

  const [project] = await Project.findAllAsync(detector);
  assert.ok(project instanceof Project);
  const created = await Project.createAsync(detector, project.getUri().fsPath);
  assert.ok(created instanceof Project && created !== project);
  assert.equal(created.getProjectDetector(), detector);
  assert.equal(created.getBuildProfileContent(), project.getBuildProfileContent());
  const [module] = Module.findAll(project);
  const again = await Module.createAsync(project, module.getUri().toString());
  assert.equal(again.getProject(), project);
  assert.equal(again.getModuleName(), module.getModuleName());
  const [file] = ElementJsonFile.findAll(ElementDirectory.from(ResourceDirectory.findAll(Resource.findAll(Product.findAll(module)[0])[0])[0]));
  const fileAgain = await ElementJsonFile.createAsync(file.getElementDirectory(), file.getUri().fsPath);
  assert.equal(fileAgain.getContent(), file.getContent());
  assert.equal(fileAgain.getElementDirectory(), file.getElementDirectory());
  for (const none of [
    Project.createAsync(detector, '/nonexistent/folder'),
    Module.createAsync(project, 'relative/text'),
    ElementJsonFile.createAsync(file.getElementDirectory(), '/nonexistent/a.json'),
  ]) {
    assert.equal(await none, null);
  }
  assert.deepEqual(await Project.findAllAsync(detectorFor('/nonexistent/folder')), []);
});

test('argument errors reject with the Error the synchronous call throws; the call itself never throws', async () => {
  const detector = detectorFor(example);
  const [project] = Project.findAll(detector);
  const [module] = Module.findAll(project);
  const [product] = Product.findAll(module);
  const [resource] = Resource.findAll(product);
  const [directory] = ResourceDirectory.findAll(resource);
  const elements = ElementDirectory.from(directory);
  const [file] = ElementJsonFile.findAll(elements);
  const others = [undefined, 5, 'text', {}, Object.create(Project.prototype), Uri.file('/x'), detector, project, file];
  const cases = [
    [Project, 'findAll', (x) => [x]],
    [Project, 'create', (x) => [x, '/x']],
    [Project, 'create', (x) => [detector, x]],
    [Project, 'reload', (x) => [x]],
    [Module, 'findAll', (x) => [x]],
    [Module, 'create', (x) => [x, '/x']],
    [Module, 'create', (x) => [project, x]],
    [Module, 'reload', (x) => [x]],
    [Resource, 'findAll', (x) => [x]],
    [ResourceDirectory, 'findAll', (x) => [x]],
    [ElementDirectory, 'from', (x) => [x]],
    [ElementJsonFile, 'findAll', (x) => [x]],
    [ElementJsonFile, 'create', (x) => [x, '/x.json']],
    [ElementJsonFile, 'create', (x) => [elements, x]],
    [ElementJsonFile, 'reload', (x) => [x]],
    [ElementJsonFileReference, 'findAll', (x) => [x]],
  ];
  let rejected = 0;
  for (const [Class, name, args] of cases) {
    for (const other of others) {
      let thrown = null;
      try {
        Class[name](...args(other));
      } catch (error) {
        thrown = error;
      }
      const promise = Class[`${name}Async`](...args(other));
      assert.ok(promise instanceof Promise, `${Class.name}.${name}Async returns a promise`);
      const outcome = await promise.then(
        () => null,
        (error) => error,
      );
      if (thrown === null) {
        assert.equal(outcome, null, `${Class.name}.${name}Async(${String(other)}) resolves as ${name} returns`);
        continue;
      }
      ++rejected;
      assert.ok(outcome instanceof Error, `${Class.name}.${name}Async rejects`);
      assert.equal(outcome.code, thrown.code, `${Class.name}.${name}Async code`);
      assert.equal(outcome.message, thrown.message, `${Class.name}.${name}Async message`);
    }
  }
  assert.ok(rejected > 80);
  // The promises are of the Promise the module found at load, whatever the global is now.
  const Original = Promise;
  globalThis.Promise = class Other extends Original {};
  try {
    const promise = Project.findAllAsync(detector);
    assert.equal(Object.getPrototypeOf(promise), Original.prototype);
    await promise;
  } finally {
    globalThis.Promise = Original;
  }
  // Arguments beyond the declared ones are ignored, as they are by the synchronous calls.
  assert.equal((await Project.findAllAsync(detector, 5, {})).length, Project.findAll(detector).length);
});

test('a call reads its parent as it was when the call was made; reloadAsync updates the instance', async () => {
  const profile = (modules) => `{ app: {}, modules: ${JSON.stringify(modules)} }`;
  const tree = await makeTree({
    'app/build-profile.json5': profile([{ name: 'entry', srcPath: './entry' }]),
    'app/entry/build-profile.json5': '{ name: "entry", targets: [{ name: "default" }] }',
    'app/entry/src/main/resources/base/element/string.json': '{ "string": [{ "name": "a", "value": "1" }] }',
  });
  try {
    const detector = detectorFor(tree.root);
    const [project] = Project.findAll(detector);
    const pending = Module.findAllAsync(project);
    // Changed and reloaded before the work has had a chance to run.
    await tree.add({ 'app/build-profile.json5': profile([]) });
    Project.reload(project);
    assert.deepEqual(Module.findAll(project), []);
    assert.deepEqual((await pending).map((m) => m.getModuleName()), ['entry']);

    // reloadAsync: resolves with undefined once the instance shows the new content; invalid content is
    // not taken, as with reload.
    await tree.add({ 'app/build-profile.json5': profile([{ srcPath: './entry' }]) });
    assert.equal(await Project.reloadAsync(project), undefined);
    assert.equal(Module.findAll(project).length, 1);
    const before = project.getBuildProfileContent();
    await tree.add({ 'app/build-profile.json5': '{ app: [] }' });
    assert.equal(await Project.reloadAsync(project), undefined);
    assert.equal(project.getBuildProfileContent(), before);

    const [module] = Module.findAll(project);
    await tree.add({ 'app/entry/build-profile.json5': '{ name: "entry", targets: [{ name: "default" }, { name: "lite" }] }' });
    await Module.reloadAsync(module);
    assert.deepEqual(Product.findAll(module).map((p) => p.getName()), ['default', 'lite']);

    const [file] = ElementJsonFile.findAll(ElementDirectory.from(ResourceDirectory.findAll(Resource.findAll(Product.findAll(module)[0])[0])[0]));
    // The entries of the content the file had when the call was made.
    const searching = ElementJsonFileReference.findAllAsync(file);
    await tree.add({ 'app/entry/src/main/resources/base/element/string.json': '{ "string": [{ "name": "b", "value": "2" }] }' });
    ElementJsonFile.reload(file);
    assert.deepEqual(ElementJsonFileReference.findAll(file).map((r) => r.getNameText()), ['b']);
    assert.deepEqual((await searching).map((r) => r.getNameText()), ['a']);
    ElementJsonFile.reload(file);
    await tree.add({ 'app/entry/src/main/resources/base/element/string.json': '{ "string": [] }' });
    const reloading = ElementJsonFile.reloadAsync(file);
    assert.match(file.getContent(), /"b"/); // not before the promise settles
    await reloading;
    assert.equal(file.getContent(), '{ "string": [] }');
  } finally {
    await tree.cleanup();
  }
});

test('searches made in a row, of files small and large, alone or from completions, give what findAll gives', async () => {
  // Sizes around what one work item takes in: empty, a few entries, and files of several hundred
  // kilobytes that never share one.
  const entry = (i, pad) => `{"name":"n${i}","value":"${'v'.repeat(pad)}é${i}"}`;
  const fileOf = (count, pad) => `{"string":[${Array.from({ length: count }, (_, i) => entry(i, pad)).join(',')}]}`;
  const sizes = [[0, 0], [1, 1], [3, 10], [40, 100], [2000, 200], [1, 300000], [600, 1000]];
  const entries = {
    'app/build-profile.json5': '{ app: {}, modules: [{ name: "entry", srcPath: "./entry" }] }',
    'app/entry/build-profile.json5': '{ name: "entry", targets: [{ name: "default" }] }',
  };
  for (let i = 0; i < 40; ++i) {
    const [count, pad] = sizes[i % sizes.length];
    entries[`app/entry/src/main/resources/base/element/f${i}.json`] = fileOf(count, pad);
  }
  const tree = await makeTree(entries);
  try {
    const [project] = Project.findAll(detectorFor(tree.root));
    const element = ElementDirectory.from(ResourceDirectory.findAll(Resource.findAll(Product.findAll(Module.findAll(project)[0])[0])[0])[0]);
    const files = ElementJsonFile.findAll(element);
    assert.equal(files.length, 40);
    const read = (refs) => refs.map((r) => [r.getElementJsonFile(), r.getNameFullText(), r.getValueText(), r.getNameStart(), r.getValueEnd()]);
    const expected = new Map(files.map((f) => [f, read(ElementJsonFileReference.findAll(f))]));
    // Every file five times over, all at once.
    const all = [];
    for (let round = 0; round < 5; ++round) all.push(...files.map((f) => ElementJsonFileReference.findAllAsync(f).then((refs) => [f, refs])));
    for (const [f, refs] of await Promise.all(all)) assert.deepEqual(read(refs), expected.get(f));
    // Calls made from the completions of others, while further calls are in flight, and one by one.
    let chained = 0;
    const chain = (i) => ElementJsonFileReference.findAllAsync(files[i % files.length]).then((refs) => {
      assert.deepEqual(read(refs), expected.get(files[i % files.length]));
      ++chained;
      return i < 200 ? chain(i + 7) : undefined;
    });
    await Promise.all([0, 1, 2, 3, 4, 5].map(chain));
    assert.ok(chained > 150);
    for (const f of files) assert.deepEqual(read(await ElementJsonFileReference.findAllAsync(f)), expected.get(f));
  } finally {
    await tree.cleanup();
  }
});

test('findAllAsync walks with several threads and keeps the order of findAll', async () => {
  const entries = {};
  const profile = '{ app: {}, modules: [] }';
  for (let i = 0; i < 60; ++i) {
    const depth = i % 5;
    const folder = [...Array(depth).keys()].map((k) => `d${k}_${i % 7}`).join('/');
    entries[`${folder ? `${folder}/` : ''}p${i}/build-profile.json5`] = profile;
    entries[`${folder ? `${folder}/` : ''}p${i}/src/main/x.ets`] = '';
    entries[`${folder ? `${folder}/` : ''}p${i}/node_modules/q/build-profile.json5`] = profile;
    entries[`${folder ? `${folder}/` : ''}p${i}/.hidden/build-profile.json5`] = profile;
  }
  entries['links/to-project'] = { symlink: '../p1' };
  entries['links/build-profile.json5'] = { symlink: '../p1/build-profile.json5' };
  const tree = await makeTree(entries);
  try {
    const detector = detectorFor(tree.root);
    const expected = Project.findAll(detector).map((p) => p.getUri().fsPath);
    assert.equal(expected.length, 60);
    for (let run = 0; run < 5; ++run) {
      assert.deepEqual((await Project.findAllAsync(detector)).map((p) => p.getUri().fsPath), expected);
    }
  } finally {
    await tree.cleanup();
  }
});

test('the check model read through the twins is the model read by the synchronous calls', async () => {
  const { gatherWorkspace, gatherWorkspaceAsync } = await import('../../lib/check/index.mjs');
  const uri = Uri.file(example);
  const shape = (model) => ({
    projects: model.projects.map((p) => [p.fsPath, p.modules.map((m) => [m.name, m.products.map((x) => x.name)])]),
    roots: [...model.resourceRoots.keys()],
    files: [...model.elementFiles.values()].map((f) => [f.fsPath, f.entries.map((e) => e.key)]),
    sources: [...model.sourceFiles.keys()],
  });
  const expected = shape(gatherWorkspace(tessaly, uri));
  assert.ok(expected.files.length >= 10);
  assert.deepEqual(shape(await gatherWorkspaceAsync(tessaly, uri)), expected);
});

test('workers terminated while their calls run: no crash, no leak', (t) => {
  const out = runChild('async_workers_terminated.cjs', { input: { folder: example }, guardMs: childGuardMs });
  assert.equal(out.value.terminated, 100);
  assert.ok(out.value.projects >= 1);
  // A leak of the calls' results (every worker queued 50 walks) would show as hundreds of megabytes.
  if (!sanitized && !memoryUnchecked(t)) assert.ok(out.value.grownMb < 300, `resident memory grew by ${out.value.grownMb} MB`);
});

test('the process can exit while calls are pending', () => {
  const out = runChild('async_exit_pending.cjs', { input: { folder: example } });
  assert.equal(out.value, 'queued');
});

test('10,000 pending ElementJsonFileReference.findAllAsync complete with bounded memory', (t) => {
  const out = runChild('async_many_pending.cjs', { input: { folder: example }, flags: ['--expose-gc'], guardMs: childGuardMs });
  assert.ok(out.value.files >= 10);
  // Under the sanitizer runtime freed memory stays in its quarantine, so resident memory grows anyway;
  // the leak checker of that run watches for leaks instead.
  if (sanitized || memoryUnchecked(t)) return;
  const [first, ...rest] = out.value.rounds;
  // Every round makes 10,000 calls' worth of results; once they are collected, memory stays where the
  // first round left it.
  for (const mb of rest) assert.ok(mb < first + 40, `resident memory ${out.value.rounds.map((m) => m.toFixed(0)).join(', ')} MB`);
});

test('calls that complete together are settled over several turns of the event loop', async () => {
  const strings = Array.from({ length: 3000 }, (_, i) => ({ name: `entry_${i}`, value: `Value number ${i}` }));
  await withTree(
    {
      'app/build-profile.json5': '{ app: {}, modules: [{ name: "entry", srcPath: "./entry" }] }',
      'app/entry/build-profile.json5': '{ name: "entry", targets: [{ name: "default" }] }',
      'app/entry/src/main/resources/base/element/string.json': JSON.stringify({ string: strings }),
    },
    async (tree) => {
      const [project] = Project.findAll(detectorFor(tree.root));
      const [module] = Module.findAll(project);
      const [resource] = Resource.findAll(Product.findAll(module)[0], module);
      const [directory] = ResourceDirectory.findAll(resource);
      const [file] = ElementJsonFile.findAll(ElementDirectory.from(directory));
      const calls = 400;
      const settled = [];
      let turn = 0;
      const pending = Array.from({ length: calls }, (_, i) =>
        ElementJsonFileReference.findAllAsync(file).then((refs) => {
          assert.equal(refs.length, strings.length);
          settled.push({ i, turn });
        }),
      );
      // The pool does every call's work while the JavaScript thread is kept busy here, so that all of
      // them are there to complete in one go when the loop comes back.
      const until = Date.now() + guard(2_000);
      while (Date.now() < until) {
        // busy
      }
      const tick = () => {
        turn += 1;
        if (settled.length < calls) setImmediate(tick);
      };
      setImmediate(tick);
      await Promise.all(pending);
      assert.deepEqual(
        settled.map((s) => s.i).sort((a, b) => a - b),
        Array.from({ length: calls }, (_, i) => i),
      );
      const turns = new Set(settled.map((s) => s.turn)).size;
      assert.ok(turns >= 5, `${calls} results of ${strings.length} entries each were settled in ${turns} turns of the loop`);
    },
  );
});
