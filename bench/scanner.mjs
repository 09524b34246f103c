// The entry search alone, natively: bench/native/entry_scan.cc (built here with CMake into
// bench/.cache/scanner-<name> against the core library) reads every element JSON file of a generated
// workspace into memory once and times `find_entry_views` over all of them, one thread, one call per
// file. Reports MB/s of the files' UTF-8 text and ns per entry, the median of --rounds rounds, and how
// many files the one-pass scanner left to the tree walk.
//
//   node bench/scanner.mjs [--preset large] [--rounds N] [--turns N] [--source DIR[,DIR...]]
//                          [--target linux-arm64]
//
// --source measures the scanner of other source trees (for example an older version unpacked with
// `git archive`; their npm dependencies are taken from this checkout). With several trees, each is run
// --turns times (default 3), one after the other in turn, so that a change in the machine's load touches
// all of them alike; the table gives every turn and their median.
//
// --target linux-arm64 cross-builds the program with cmake/toolchains/linux-arm64.cmake and runs it under
// qemu-user (qemu-aarch64-static, with the target's C library from /usr/aarch64-linux-gnu), so that the
// NEON kernel is timed beside the portable one. Under emulation only the ratio of two kernels means
// something, not their MB/s; the last line gives each kernel's speed over the portable kernel's.
import { spawnSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { cacheDir, elementJsonFiles, fmt, machine, median, option, repoDir, require, table, workspace } from './common.mjs';

const TARGET_MBS = 1000;
const preset = option('preset', 'large');
const rounds = Math.max(3, Number(option('rounds', '15')));
const sources = option('source', repoDir).split(',').map((dir) => path.resolve(dir));
const turns = sources.length > 1 ? Math.max(1, Number(option('turns', '3'))) : 1;
// A cross target: its toolchain file and the emulator its programs run under.
const CROSS = {
  'linux-arm64': {
    toolchain: path.join(repoDir, 'cmake', 'toolchains', 'linux-arm64.cmake'),
    emulator: ['qemu-aarch64-static', '-L', '/usr/aarch64-linux-gnu'],
  },
};
const target = option('target', null);
if (target !== null && !CROSS[target]) throw new Error(`--target: one of ${Object.keys(CROSS).join(', ')}`);
const cross = target === null ? null : CROSS[target];

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { stdio: ['ignore', 'ignore', 'inherit'], ...options });
  if (result.status !== 0) throw new Error(`${command} ${args.join(' ')} failed`);
  return result;
}

// Every element file the module's chain reaches, as the language server and the request see them.
const { root, summary } = workspace(preset);
const paths = elementJsonFiles(root).map((file) => file.getUri().fsPath);
const input = `${paths.join('\n')}\n`;

const packageDir = (name) => path.dirname(require.resolve(`${name}/package.json`));
const programs = sources.map((source) => {
  const buildDir = path.join(cacheDir, `scanner-${path.basename(source)}${target ? `-${target}` : ''}`);
  run('cmake', ['-S', path.join(repoDir, 'bench', 'native'), '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release',
    `-DTESSALY_SOURCE=${source}`, `-DTESSALY_TREE_SITTER_DIR=${packageDir('tree-sitter')}`,
    `-DTESSALY_TREE_SITTER_JSON_DIR=${packageDir('tree-sitter-json')}`,
    ...(cross ? [`-DCMAKE_TOOLCHAIN_FILE=${cross.toolchain}`] : [])]);
  run('cmake', ['--build', buildDir, '--target', 'entry_scan', '-j', String(os.availableParallelism())]);
  const program = path.join(buildDir, 'entry_scan');
  const [command, ...prefix] = cross ? [...cross.emulator, program] : [program];
  return { source, command, prefix, turns: [] };
});

const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' / ');
const loadBefore = load();
for (let turn = 0; turn < turns; turn++) {
  for (const p of programs) {
    const out = run(p.command, [...p.prefix, String(rounds)], { input, encoding: 'utf8', stdio: ['pipe', 'pipe', 'inherit'] });
    const lines = out.stdout.trim().split('\n').map((line) => {
      const [what, ...fields] = line.split('\t');
      const [files, bytes, entries, fallbacks, ms, mbs, nsPerEntry] = fields.map(Number);
      return { what, files, bytes, entries, fallbacks, ms, mbs, nsPerEntry };
    });
    p.turns.push(new Map(lines.map((line) => [line.what, line])));
  }
}

// One row per source tree and function timed (find_entry_views, then each kernel where the tree has
// several), with every turn when there are several.
const name = (source) => path.relative(repoDir, source) || 'this checkout';
const first = programs[0].turns[0].get('find_entry_views');
const rows = [];
const missed = [];
for (const p of programs) {
  for (const what of p.turns[0].keys()) {
    const seen = p.turns.map((t) => t.get(what));
    const mbs = median(seen.map((t) => t.mbs));
    const isTarget = what === 'find_entry_views' && !cross;
    if (isTarget && mbs < TARGET_MBS) missed.push(name(p.source));
    const label = `${name(p.source)}: ${what}`;
    if (turns > 1) {
      seen.forEach((t, i) => rows.push([label, String(i + 1), fmt.ms(t.ms), t.mbs.toFixed(0), t.nsPerEntry.toFixed(1),
        fmt.int(t.fallbacks), '']));
    }
    rows.push([label, turns > 1 ? 'median' : '', fmt.ms(median(seen.map((t) => t.ms))), mbs.toFixed(0),
      median(seen.map((t) => t.nsPerEntry)).toFixed(1), fmt.int(seen[0].fallbacks),
      isTarget ? `≥ ${TARGET_MBS} MB/s` : '']);
  }
}
console.log(`### Entry search alone${target ? ` (${target}, under ${cross.emulator[0]})` : ''}, ${preset} preset: ` +
  `${fmt.int(first.files)} element files, ` +
  `${(first.bytes / 1e6).toFixed(1)} MB, ${fmt.int(first.entries)} entries\n`);
console.log(table(['scanner of', 'turn', 'ms per pass', 'MB/s', 'ns per entry', 'files refused by the fast path', 'target'],
  rows));
console.log(`\nEach figure the median of ${rounds} passes over all files, one thread; find_entry_views is what the ` +
  `module calls (the fast path, the tree walk for refused files); a kernel row times the fast path alone with that ` +
  `kernel. ${machine()}; load average ${loadBefore} before, ${load()} after; ` +
  `workspace ${fmt.int(summary.expected.elementFiles)} element files expected.`);
// Each kernel's speed over the portable kernel's, of the same tree and turn (the median over the turns).
for (const p of programs) {
  const ratios = [...p.turns[0].keys()].filter((what) => / kernel$/.test(what) && what !== 'portable kernel')
    .map((what) => `${what.replace(/ kernel$/, '')} ${median(p.turns.map((t) => t.get(what).mbs /
      t.get('portable kernel').mbs)).toFixed(2)}×`);
  if (ratios.length > 0) console.log(`\n${name(p.source)}: speed over the portable kernel: ${ratios.join(', ')}`);
}
if (!cross && missed.length > 0) console.log(`\nbelow the target of ${TARGET_MBS} MB/s: find_entry_views of ${missed.join(', ')}`);
