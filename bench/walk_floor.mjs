// The project walk next to its floor: Project.findAll on a generated workspace against a plain C walk
// (openat + getdents64 + d_type, bench/c/walk.c), GNU find and fdir, all pruning the same names
// ("node_modules", "oh_modules", names beginning with ".") and looking for regular files named
// build-profile.json5. Every tool must find the same files before anything is timed.
//
//   node bench/walk_floor.mjs [--preset huge] [--quick] [--runs N]
//
// --quick walks the medium preset. Figures are medians of N runs (default 7) after two warm-up runs,
// with the page cache warm; the tools take turns within each round.
import path from 'node:path';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { compileC, flag, fmt, loadModule, machine, median, option, require, table, timeRounds, workspace } from './common.mjs';

const { fdir } = require('fdir');
const { ProjectDetector, Project } = loadModule();

const preset = option('preset', flag('quick') ? 'medium' : 'huge');
const runs = Math.max(3, Number(option('runs', '7')));
const { root, summary } = workspace(preset);
const walkBinary = compileC('walk.c', 'walk');

function cWalk() {
  const result = spawnSync(walkBinary, [root], { encoding: 'utf8', maxBuffer: 1 << 26 });
  if (result.status !== 0) throw new Error(`walk failed: ${result.stderr}`);
  const stats = Object.fromEntries(result.stderr.trim().split(' ').map((kv) => kv.split('=')));
  return { paths: result.stdout.split('\n').filter(Boolean), ms: Number(stats.ns) / 1e6, entries: Number(stats.entries) };
}

function gnuFind() {
  const args = ['-H', root, '(', '-name', 'node_modules', '-o', '-name', 'oh_modules', '-o', '-name', '.*', ')', '-prune',
    '-o', '-type', 'f', '-name', 'build-profile.json5', '-print'];
  const result = spawnSync('find', args, { encoding: 'utf8', maxBuffer: 1 << 26 });
  if (result.status !== 0) throw new Error(`find failed: ${result.stderr}`);
  return result.stdout.split('\n').filter(Boolean);
}

const fdirWalker = new fdir({ excludeSymlinks: true })
  .withFullPaths()
  .exclude((name) => name === 'node_modules' || name === 'oh_modules' || name.startsWith('.'))
  .filter((file, isDirectory) => !isDirectory && file.endsWith('/build-profile.json5'));
const fdirWalk = () => fdirWalker.crawl(root).sync();

const workspaceUri = pathToFileURL(root).href;
const findAll = () => Project.findAll(ProjectDetector.create(workspaceUri));

// Same answer everywhere first.
const c = cWalk();
const sorted = (list) => [...list].sort();
assert.deepEqual(sorted(gnuFind()), sorted(c.paths), 'find and the C walk disagree');
assert.deepEqual(sorted(fdirWalk()), sorted(c.paths), 'fdir and the C walk disagree');
assert.equal(c.entries, summary.stats.walked, 'the C walk does not walk what the generator says a pruned walk yields');
const projects = findAll();
assert.equal(projects.length, summary.expected.projects, 'Project.findAll finds another number of projects');
const profileFolders = new Set(c.paths.map((p) => path.dirname(p)));
for (const project of projects) assert.ok(profileFolders.has(project.getUri().fsPath), project.getUri().fsPath);

const warmup = 2;
const cTimes = [];
const medians = await timeRounds(
  {
    // The C walk reports its own walk time, without the process start; that is its figure.
    c: () => cTimes.push(cWalk().ms),
    findAll: () => findAll(),
    find: () => gnuFind(),
    fdir: () => fdirWalk(),
  },
  { runs, warmup },
);
const floor = median(cTimes.slice(warmup));

const rows = [
  ['plain C walk (openat, getdents64, d_type; own clock)', fmt.ms(floor), fmt.ratio(1), fmt.int(c.paths.length)],
  ['`Project.findAll` (walk, then read and parse every profile)', fmt.ms(medians.findAll), fmt.ratio(medians.findAll / floor),
    `${fmt.int(projects.length)} projects`],
  ['GNU find -prune (process wall time)', fmt.ms(medians.find), fmt.ratio(medians.find / floor), fmt.int(c.paths.length)],
  ['fdir (exclude + filter, sync)', fmt.ms(medians.fdir), fmt.ratio(medians.fdir / floor), fmt.int(c.paths.length)],
];
console.log(`### Project walk, ${preset} preset (${fmt.int(summary.stats.files)} files, ${fmt.int(summary.stats.walked)} entries after pruning)\n`);
console.log(table(['tool', 'median ms', '× C walk', 'found'], rows));
console.log(`\n${runs} runs each, warm cache; ${machine()}; target: findAll ≤ 1.15 × C walk.`);
