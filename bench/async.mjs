// The asynchronous twins with UV_THREADPOOL_SIZE=8: Project.findAllAsync (a walk with several threads)
// against Project.findAll on the large and huge workspaces; ElementJsonFileReference.findAllAsync over
// every element file of the large workspace at once (Promise.all) against the synchronous loop; and the
// longest stretch the JavaScript thread is busy (the maximum of perf_hooks.monitorEventLoopDelay) while
// the typical request runs through the twins, and while every element file is asked for at once
// (Promise.all over one findAllAsync per file), on the large and huge workspaces, each in a process of
// its own and once more after the other form ran in that process first: the stretch is the request's,
// not that of collecting what the earlier stages left. A run misses when the worst of its requests is
// over the target. Medians of rounds in which every side runs once in turn.
//
//   node bench/async.mjs [--runs N] [--presets large,huge]
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { monitorEventLoopDelay } from 'node:perf_hooks';
import { pathToFileURL } from 'node:url';
import { elementJsonFiles, flag, fmt, loadModule, machine, option, table, timeRounds, workspace } from './common.mjs';

// The pool's size is read when it is first used; the stage starts itself again with it set.
if (process.env.UV_THREADPOOL_SIZE !== '8') {
  const again = spawnSync(process.execPath, process.argv.slice(1), {
    stdio: 'inherit',
    env: { ...process.env, UV_THREADPOOL_SIZE: '8' },
  });
  process.exit(again.status ?? 1);
}

const tessaly = loadModule();
const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory, ElementJsonFile,
  ElementJsonFileReference } = tessaly;
const runs = Math.max(3, Number(option('runs', 7)));
const presets = option('presets', 'large,huge').split(',');
const WALK_TARGET = 3;
const REFERENCE_TARGET = 2.5;
const DELAY_TARGET_MS = 50;

const detectorAt = (root) => ProjectDetector.create(pathToFileURL(root).href);
const paths = (projects) => projects.map((p) => p.getUri().fsPath);

/** The typical request (every "string" entry with both reference forms) through the twins. */
async function typicalRequestAsync(root) {
  const out = [];
  const eachFile = async (file) => {
    const path = file.getUri().fsPath;
    for (const ref of await ElementJsonFileReference.findAllAsync(file)) {
      if (ref.getElementType() !== 'string') continue;
      out.push([path, ref.getNameText(), ref.getNameStart(), ref.toEtsFormat(), ref.toJsonFormat()]);
    }
  };
  const eachDirectory = async (directory) => {
    const element = await ElementDirectory.fromAsync(directory);
    if (element === null) return;
    await Promise.all((await ElementJsonFile.findAllAsync(element)).map(eachFile));
  };
  const eachProduct = async (product) => {
    for (const resource of await Resource.findAllAsync(product))
      await Promise.all((await ResourceDirectory.findAllAsync(resource)).map(eachDirectory));
  };
  for (const project of await Project.findAllAsync(detectorAt(root)))
    for (const module of await Module.findAllAsync(project)) await Promise.all(Product.findAll(module).map(eachProduct));
  return out;
}

/** Every element file of the workspace at once: one findAllAsync per file, all awaited together. */
async function everyFileAtOnce(files) {
  return (await Promise.all(files.map((f) => ElementJsonFileReference.findAllAsync(f)))).flat();
}

/**
 * The median over `runs` requests of the longest busy stretch of the JavaScript thread while `form` asks
 * for the `preset` workspace, measured by this script started again with --delay-only: in a process of
 * its own, and with `after` set, after the other form has run there first.
 */
function requestDelay(rounds, preset, form, after) {
  const child = spawnSync(
    process.execPath,
    [process.argv[1], '--delay-only', '--runs', String(rounds), '--preset', preset, '--form', form, ...(after ? ['--after'] : [])],
    { encoding: 'utf8', env: process.env, maxBuffer: 1 << 24 },
  );
  if (child.status !== 0) throw new Error(`the event-loop delay stage failed: ${child.stderr}`);
  return JSON.parse(child.stdout.trim().split('\n').at(-1));
}

if (flag('delay-only')) {
  const { root } = workspace(option('preset', 'large'));
  const form = option('form', 'nested');
  // The files are found before the flat form is timed (with the synchronous calls): what is measured is
  // the asking for all their entries at once.
  const files = form === 'flat' || flag('after') ? elementJsonFiles(root) : [];
  const forms = { nested: () => typicalRequestAsync(root), flat: () => everyFileAtOnce(files) };
  if (flag('after')) await forms[form === 'nested' ? 'flat' : 'nested']();
  const delays = [];
  let found = 0;
  for (let i = 0; i < runs; ++i) {
    const histogram = monitorEventLoopDelay({ resolution: 1 });
    histogram.enable();
    found = (await forms[form]()).length;
    histogram.disable();
    delays.push(histogram.max / 1e6);
  }
  delays.sort((a, b) => a - b);
  console.log(JSON.stringify({ ms: delays[delays.length >> 1], worst: delays.at(-1), found }));
  process.exit(0);
}

console.log(`async: ${machine()}, UV_THREADPOOL_SIZE=${process.env.UV_THREADPOOL_SIZE}, ${runs} rounds`);
const rows = [];
const misses = [];

for (const preset of presets) {
  const { root, summary } = workspace(preset);
  const detector = detectorAt(root);
  const expected = paths(Project.findAll(detector));
  assert.deepEqual(paths(await Project.findAllAsync(detector)), expected, 'findAllAsync gives the order of findAll');
  const times = await timeRounds(
    { sync: () => Project.findAll(detector), async: () => Project.findAllAsync(detector) },
    { runs, warmup: 2 },
  );
  const ratio = times.sync / times.async;
  rows.push([`Project.findAll vs findAllAsync, ${preset} (${fmt.int(summary.stats?.files ?? summary.files ?? 0)} files, ${expected.length} projects)`,
    fmt.ms(times.sync), fmt.ms(times.async), fmt.ratio(ratio), `≥ ${WALK_TARGET}×`]);
  if (ratio < WALK_TARGET) misses.push(`walk ${preset}`);
}

const { root } = workspace('large');
if (typeof ElementJsonFileReference.findAllAsync === 'function') {
  const files = elementJsonFiles(root);
  const count = (lists) => lists.reduce((n, refs) => n + refs.length, 0);
  const entries = count(files.map((f) => ElementJsonFileReference.findAll(f)));
  assert.equal(count(await Promise.all(files.map((f) => ElementJsonFileReference.findAllAsync(f)))), entries);
  const times = await timeRounds(
    {
      sync: () => files.map((f) => ElementJsonFileReference.findAll(f)),
      async: () => Promise.all(files.map((f) => ElementJsonFileReference.findAllAsync(f))),
    },
    { runs, warmup: 2 },
  );
  const ratio = times.sync / times.async;
  rows.push([`ElementJsonFileReference.findAll loop vs findAllAsync with Promise.all, large (${fmt.int(files.length)} files, ${fmt.int(entries)} entries)`,
    fmt.ms(times.sync), fmt.ms(times.async), fmt.ratio(ratio), `≥ ${REFERENCE_TARGET}×`]);
  if (ratio < REFERENCE_TARGET) misses.push('references');

  const names = { nested: 'typical request through the twins', flat: 'Promise.all over every element file' };
  for (const preset of presets) {
    for (const form of ['nested', 'flat']) {
      for (const after of [false, true]) {
        const delay = requestDelay(runs, preset, form, after);
        rows.push([`event-loop delay, max (median; worst ${fmt.ms(delay.worst)}), ${names[form]}, ${preset} (${fmt.int(delay.found)} entries, ${after ? 'after the other form' : 'own process'})`,
          '', fmt.ms(delay.ms), '', `≤ ${DELAY_TARGET_MS} ms`]);
        if (delay.worst > DELAY_TARGET_MS) misses.push(`event-loop delay, ${form}, ${preset}${after ? ', after' : ''}`);
      }
    }
  }
} else {
  console.log('async: ElementJsonFileReference.findAllAsync is not there; its figures are skipped');
}

console.log(table(['measure', 'sync ms', 'async ms', 'ratio', 'target'], rows));
console.log(misses.length === 0 ? 'async: every target met' : `async: targets missed: ${misses.join(', ')}`);
