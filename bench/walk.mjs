// Workspace walk: Project.findAll on a generated large workspace next to GNU find over the same tree
// with the same pruning, median of warm runs, and the ratio.
//
//   node bench/walk.mjs [--runs N] [--preset large]
//
// The workspace is generated once with bench/make-workspace.mjs into bench/.cache/<preset> and
// reused. Because that folder lies below ".cache", a name the walk prunes, both programs reach it through
// a link in the system's temporary folder; the walk follows a root link, and find does the same with -H.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { isCurrent } from './make-workspace.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(`--${name}`);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const runs = Math.max(5, Number(option('runs', 9)));
const preset = option('preset', 'large');
const TARGET = 0.6;

const generator = path.join(here, 'make-workspace.mjs');
const cache = path.join(here, '.cache', preset);
const description = path.join(cache, '.workspace.json');

function skip(reason) {
  console.log(`walk: skipped: ${reason}`);
  process.exit(0);
}

if (!isCurrent(cache, preset)) {
  console.log(`walk: generating the ${preset} workspace in ${path.relative(root, cache)} (once; later runs reuse it)`);
  fs.rmSync(cache, { recursive: true, force: true }); // bench/.cache is the benches' own
  const made = spawnSync(process.execPath, [generator, cache, '--preset', preset, '--quiet'], {
    stdio: 'inherit',
  });
  if (made.status !== 0 || !fs.existsSync(description)) {
    console.error('walk: generating the workspace failed');
    process.exit(1);
  }
}
const expected = JSON.parse(fs.readFileSync(description, 'utf8'));

const require = createRequire(import.meta.url);
let tessaly;
try {
  tessaly = require(path.join(root, 'lib', 'index.cjs'));
} catch (error) {
  skip(`the native module is not built (${error.message.split('\n')[0]})`);
}
const { ProjectDetector, Project, Uri } = tessaly;

const findProbe = spawnSync('find', ['--version'], { encoding: 'utf8' });
if (findProbe.status !== 0 || !/GNU findutils/.test(findProbe.stdout)) skip('GNU find is not available');

const linkFolder = fs.mkdtempSync(path.join(fs.realpathSync(os.tmpdir()), 'tessaly-bench-'));
const workspace = path.join(linkFolder, preset);
fs.symlinkSync(cache, workspace);

try {
  const findArgs = ['-H', workspace, '(', '-name', 'node_modules', '-o', '-name', 'oh_modules', '-o', '-name', '.*', ')',
    '-prune', '-o', '-name', 'build-profile.json5', '-type', 'f', '-print'];
  const detector = ProjectDetector.create(Uri.file(workspace).toString());

  const timeFindAll = () => {
    const cpu = process.cpuUsage();
    const start = process.hrtime.bigint();
    const projects = Project.findAll(detector);
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    const used = process.cpuUsage(cpu);
    return { ms, count: projects.length, user: used.user / 1e3, system: used.system / 1e3 };
  };
  // find writes to /dev/null while timed; its listing is read once, untimed, for the counts.
  const timeFind = () => {
    const start = process.hrtime.bigint();
    const result = spawnSync('find', findArgs, { stdio: ['ignore', 'ignore', 'ignore'] });
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    if (result.status !== 0) throw new Error(`find failed: ${result.status ?? result.signal}`);
    return { ms };
  };
  const listed = spawnSync('find', findArgs, { encoding: 'utf8', maxBuffer: 1 << 26 }).stdout.split('\n').filter(Boolean);

  // Warm the page cache and the code paths, then alternate the two so both see the same cache state.
  for (let i = 0; i < 2; i++) {
    timeFindAll();
    timeFind();
  }
  const walkTimes = [];
  const userTimes = [];
  const systemTimes = [];
  const findTimes = [];
  let count = 0;
  for (let i = 0; i < runs; i++) {
    const walked = timeFindAll();
    count = walked.count;
    walkTimes.push(walked.ms);
    userTimes.push(walked.user);
    systemTimes.push(walked.system);
    findTimes.push(timeFind().ms);
  }

  // Where findAll's time goes: construction (read, parse, check, wrap) of every folder find lists,
  // timed alone; the rest is the walk itself.
  const folders = listed.map((file) => path.dirname(file));
  const constructTimes = [];
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    for (const folder of folders) Project.create(detector, folder);
    constructTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
  }

  const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  };
  const fmt = (ms) => `${ms.toFixed(1).padStart(7)} ms`;
  const spread = (values) => `(min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}, ${values.length} runs)`;
  const walkMedian = median(walkTimes);
  const findMedian = median(findTimes);
  const constructMedian = median(constructTimes);
  const ratio = walkMedian / findMedian;

  console.log(`walk: ${preset} workspace, ${expected.stats.walked} entries after pruning, ` +
    `${listed.length} build profiles listed by find, ${count} projects found by findAll`);
  if (count !== expected.expected.projects) {
    console.log(`walk: WARNING: findAll found ${count} projects, the generator expects ${expected.expected.projects}`);
  }
  if (listed.length !== expected.stats.walkedBuildProfiles) {
    console.log(`walk: WARNING: find listed ${listed.length} build profiles, the generator expects ${expected.stats.walkedBuildProfiles}`);
  }
  console.log(`  Project.findAll        ${fmt(walkMedian)} median ${spread(walkTimes)}`);
  console.log(`    construction share   ${fmt(constructMedian)} median (Project.create on the ${folders.length} listed folders)`);
  console.log(`    walk share         ~ ${fmt(Math.max(0, walkMedian - constructMedian))}`);
  console.log(`    CPU in the process   ${fmt(median(userTimes))} user, ${fmt(median(systemTimes)).trim()} system (medians)`);
  console.log(`  find (GNU, -H, pruned) ${fmt(findMedian)} median ${spread(findTimes)}, process start included`);
  console.log(`  ratio findAll / find   ${ratio.toFixed(2)} (target <= ${TARGET}: ${ratio <= TARGET ? 'met' : 'NOT met'})`);
} finally {
  fs.rmSync(linkFolder, { recursive: true, force: true });
}
