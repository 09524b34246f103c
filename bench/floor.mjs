// The typical request (bench/request.mjs: every entry of element type "string" with both reference
// forms, from ProjectDetector.create down) next to its floor on one thread and to the plain JavaScript
// pipeline (bench/pipeline.mjs), for each preset named. The floor is what any implementation must spend:
//   walk     the plain C walk of the workspace (bench/c/walk.c, its own clock);
//   read     listing every element folder the request reaches (as often as it reaches it), opening,
//            reading and closing each of its element files (bench/native/request_floor.cc);
//   search   the module's one-pass scanner over those texts, at its own speed, in the same program;
//   rows     the caller's rows in JavaScript: the name cut from one string per file made in advance,
//            both reference forms joined from prefixes made in advance, one row kept per entry.
// Build profiles, resource folders and everything the module makes for the caller besides are not in
// the floor; "module ÷ floor" is how far the request is from it.
//
//   node bench/floor.mjs [--presets medium,large,huge] [--root DIR] [--runs N] [--quick]
//
// --quick measures the medium preset alone; --root measures the workspace at DIR instead of presets
// (one made by another generator, say). Each figure is a median of N runs (default 5) after two
// warm-up runs; the module, the pipeline and the rows take turns within each round.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  buildNativeBench, compileC, elementDirectories, flag, fmt, loadModule, machine, median, moduleEntries, option, preparedRows,
  rowsOf, table, timeRounds, workspace,
} from './common.mjs';
import { stringEntries } from './pipeline.mjs';

const { ElementJsonFile } = loadModule();

const presets = option('presets', flag('quick') ? 'medium' : 'medium,large,huge').split(',');
const runs = Math.max(3, Number(option('runs', '5')));
const walkBinary = compileC('walk.c', 'walk');
const floorBinary = buildNativeBench('request_floor', 'floor');

/** The element folders of the request in its order, each with its files. */
function reachedFolders(root) {
  return elementDirectories(root).map((element) => ({ path: element.getUri().fsPath, files: ElementJsonFile.findAll(element) }));
}

function nativeFloor(folders) {
  const input = `${folders.map((f) => f.path).join('\n')}\n`;
  const result = spawnSync(floorBinary, [String(runs)], { input, encoding: 'utf8', maxBuffer: 1 << 26 });
  if (result.status !== 0) throw new Error(`request_floor failed: ${result.stderr}`);
  const [files, bytes, entries, ms, readMs, scanMs] = result.stdout.trim().split('\t').map(Number);
  return { files, bytes, entries, ms, readMs, scanMs };
}

function cWalk(root) {
  const times = [];
  for (let i = 0; i < runs + 2; i++) {
    const result = spawnSync(walkBinary, [root], { encoding: 'utf8', maxBuffer: 1 << 26 });
    if (result.status !== 0) throw new Error(`walk failed: ${result.stderr}`);
    if (i >= 2) times.push(Number(/ns=(\d+)/.exec(result.stderr)[1]) / 1e6);
  }
  return median(times);
}

const rows = [];
const parts = [];
const roots = option('root', null) ? [[option('root'), option('root')]] : presets.map((p) => [p, workspace(p).root]);
for (const [preset, root] of roots) {
  const folders = reachedFolders(root);
  const byPath = new Map();
  const reached = [];
  for (const folder of folders) {
    for (const file of folder.files) {
      const path = file.getUri().fsPath;
      if (!byPath.has(path)) byPath.set(path, preparedRows(file));
      reached.push(byPath.get(path));
    }
  }
  const expected = rowsOf(reached);
  const byFileAndPosition = (a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : a[3] - b[3]);
  assert.deepStrictEqual(moduleEntries(root), expected, `${preset}: the module's rows differ from the prepared ones`);
  assert.deepStrictEqual(stringEntries(root).sort(byFileAndPosition), [...expected].sort(byFileAndPosition),
    `${preset}: the pipeline's rows differ from the module's`);

  const native = nativeFloor(folders);
  assert.equal(native.files, reached.length, `${preset}: the floor reads another number of element files`);
  assert.equal(native.entries, reached.reduce((sum, f) => sum + f.types.length, 0), `${preset}: the floor finds other entries`);
  const walk = cWalk(root);
  const timed = await timeRounds({ module: () => moduleEntries(root), pipeline: () => stringEntries(root),
    rows: () => rowsOf(reached) }, { runs });
  const floor = walk + native.ms + timed.rows;
  rows.push([preset, fmt.int(expected.length), fmt.ms(timed.module), fmt.ms(timed.pipeline), fmt.ms(floor),
    fmt.ratio(timed.module / floor), fmt.ratio(timed.pipeline / timed.module)]);
  parts.push([preset, fmt.ms(walk), fmt.ms(native.readMs), fmt.ms(native.scanMs),
    `${(native.bytes / 1e6).toFixed(1)} MB, ${(native.bytes / 1e3 / native.scanMs).toFixed(0)} MB/s`, fmt.ms(timed.rows),
    `${fmt.int(native.files)} files, ${fmt.int(native.entries)} entries`]);
}

console.log('### Typical request against its floor on one thread\n');
console.log(table(['preset', 'string entries', 'module ms', 'JavaScript ms', 'floor ms', 'module ÷ floor',
  'JavaScript ÷ module'], rows));
console.log('\nthe floor, in parts:\n');
console.log(table(['preset', 'walk ms (C)', 'list + read ms', 'search ms', 'searched', 'rows ms (JavaScript)', 'reached'],
  parts));
console.log(`\ntargets: module ÷ floor ≤ 1.3× on large; JavaScript ÷ module ≥ 5× on large, ≥ 4× on medium and huge.`);
console.log(`${runs} runs each, warm cache; ${machine()}.`);
