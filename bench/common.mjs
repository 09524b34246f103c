// Shared by the benchmark stages: loading the module, generated workspaces, warm timing with medians,
// peak memory of a child process, a native helper compiled at run time, and markdown tables.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { isCurrent } from './make-workspace.mjs';

export const benchDir = path.dirname(fileURLToPath(import.meta.url));
export const repoDir = path.dirname(benchDir);
export const cacheDir = path.join(benchDir, '.cache');

export const require = createRequire(import.meta.url);

/** The module as the package exports it (TESSALY_NATIVE_PATH selects another build). */
export function loadModule() {
  return require('../lib/index.cjs');
}

/** The native module file that lib/index.cjs loads. */
export function nativePath() {
  return process.env.TESSALY_NATIVE_PATH || path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build', 'Release', 'tessaly.node');
}

export function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
export const flag = (name) => process.argv.includes(`--${name}`);

// The project's own workspace generator.
const generator = path.join(benchDir, 'make-workspace.mjs');

/**
 * The generated workspace of `preset`, written into bench/.cache/<preset> on first use and reused.
 * A walk prunes every path component that begins with ".", so a workspace under bench/.cache would
 * yield nothing; it is reached through a link outside that folder (the walk follows a root that is
 * a link), and every tool in a stage starts from that same link.
 */
export function workspace(preset) {
  const real = path.join(cacheDir, preset);
  if (!isCurrent(real, preset)) {
    fs.mkdirSync(cacheDir, { recursive: true });
    process.stderr.write(`generating the ${preset} workspace into ${real} ...\n`);
    fs.rmSync(real, { recursive: true, force: true }); // bench/.cache is the benches' own
    const made = spawnSync(process.execPath, [generator, real, '--preset', preset, '--quiet'], {
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    if (made.status !== 0 || !fs.existsSync(path.join(real, '.workspace.json'))) {
      throw new Error(`make-workspace (${generator}) made no ${preset} workspace`);
    }
  }
  const linkDir = path.join(os.tmpdir(), 'tessaly-bench');
  fs.mkdirSync(linkDir, { recursive: true });
  const link = path.join(linkDir, preset);
  let current = null;
  try {
    current = fs.readlinkSync(link);
  } catch {
    // no link yet
  }
  if (current !== real) {
    fs.rmSync(link, { force: true });
    fs.symlinkSync(real, link);
  }
  const summary = JSON.parse(fs.readFileSync(path.join(real, '.workspace.json'), 'utf8'));
  return { root: link, real, summary };
}

/** The typical request's rows of one element file, appended to `out`: every entry of element type "string". */
export function typicalRows(ElementJsonFileReference, file, out = []) {
  const path = file.getUri().fsPath;
  for (const ref of ElementJsonFileReference.findAll(file)) {
    const type = ref.getElementType();
    if (type !== 'string') continue;
    out.push([path, type, ref.getNameText(), ref.getNameStart(), ref.toEtsFormat(), ref.toJsonFormat()]);
  }
  return out;
}

/** The typical request through the module. */
export function moduleEntries(root) {
  const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory, ElementJsonFile,
    ElementJsonFileReference } = loadModule();
  const out = [];
  const detector = ProjectDetector.create(pathToFileURL(root).href);
  for (const project of Project.findAll(detector)) {
    for (const module of Module.findAll(project)) {
      for (const product of Product.findAll(module)) {
        for (const resource of Resource.findAll(product)) {
          for (const directory of ResourceDirectory.findAll(resource)) {
            const element = ElementDirectory.from(directory);
            if (element === null) continue;
            for (const file of ElementJsonFile.findAll(element)) typicalRows(ElementJsonFileReference, file, out);
          }
        }
      }
    }
  }
  return out;
}

/** Every element folder of the workspace at `root` that the module's chain reaches, in its order, as often as it does. */
export function elementDirectories(root) {
  const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory } = loadModule();
  const folders = [];
  for (const project of Project.findAll(ProjectDetector.create(pathToFileURL(root).href)))
    for (const module of Module.findAll(project))
      for (const product of Product.findAll(module))
        for (const resource of Resource.findAll(product))
          for (const directory of ResourceDirectory.findAll(resource)) {
            const element = ElementDirectory.from(directory);
            if (element !== null) folders.push(element);
          }
  return folders;
}

/** Every element file of the workspace at `root` that the module's chain reaches, through the synchronous calls. */
export function elementJsonFiles(root) {
  const { ElementJsonFile } = loadModule();
  return elementDirectories(root).flatMap((element) => ElementJsonFile.findAll(element));
}

// ---- the caller's side of the typical request, from strings made in advance -------------------------

/**
 * What the rows are made from, per file: its path, each entry's element type and reference-form
 * prefixes (strings shared by the entries of a group), its stripped names back to back in one string,
 * and [name begin, name end, name start] per entry.
 */
export function preparedRows(file) {
  const { ElementJsonFileReference } = loadModule();
  const refs = ElementJsonFileReference.findAll(file);
  const types = [];
  const ets = [];
  const json = [];
  const at = new Uint32Array(refs.length * 3);
  const parts = [];
  let length = 0;
  const prefixes = new Map();
  refs.forEach((ref, i) => {
    const type = ref.getElementType();
    if (!prefixes.has(type)) prefixes.set(type, [type, `app.${type}.`, `$${type}:`]);
    const [shared, etsPrefix, jsonPrefix] = prefixes.get(type);
    types.push(shared);
    ets.push(etsPrefix);
    json.push(jsonPrefix);
    const name = ref.getNameText();
    parts.push(name);
    at[i * 3] = length;
    length += name.length;
    at[i * 3 + 1] = length;
    at[i * 3 + 2] = ref.getNameStart();
  });
  // One flat string, as the module's own texts are.
  return { path: file.getUri().fsPath, types, ets, json, names: parts.join(''), at };
}

/** The typical request's rows of `files` (from preparedRows), every file as often as it is listed. */
export function rowsOf(files) {
  const out = [];
  for (const { path, types, ets, json, names, at } of files) {
    for (let i = 0, r = 0; i < types.length; i++, r += 3) {
      const type = types[i];
      if (type !== 'string') continue;
      const name = names.slice(at[r], at[r + 1]);
      out.push([path, type, name, at[r + 2], ets[i] + name, json[i] + name]);
    }
  }
  return out;
}

// ---- timing ----------------------------------------------------------------------------------------

setFlagsFromString('--expose-gc');
export const gc = runInNewContext('gc');

/**
 * A full collection, then two turns of the event loop, so that the finalizers of the instances a
 * previous run made have run: no run pays for the garbage of another.
 */
export async function settle() {
  gc();
  await new Promise((resolve) => setImmediate(resolve));
  await new Promise((resolve) => setImmediate(resolve));
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/** Median wall time in milliseconds of `runs` runs of fn after `warmup` untimed ones. */
export async function timeMs(fn, { runs = 7, warmup = 2 } = {}) {
  for (let i = 0; i < warmup; i++) {
    fn();
    await settle();
  }
  const samples = [];
  for (let i = 0; i < runs; i++) {
    await settle();
    const start = process.hrtime.bigint();
    fn();
    samples.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(samples);
}

/**
 * Several timed functions measured in rounds, one run of each per round in turn, so that a change in
 * the machine's load touches all of them alike. Returns the median milliseconds of each.
 */
export async function timeRounds(fns, { runs = 7, warmup = 2, samples = Object.fromEntries(Object.keys(fns).map((n) => [n, []])) } = {}) {
  const names = Object.keys(fns);
  for (const name of names) samples[name] ??= [];
  for (let round = 0; round < warmup + runs; round++) {
    for (const name of names) {
      await settle();
      const start = process.hrtime.bigint();
      await fns[name]();
      const ms = Number(process.hrtime.bigint() - start) / 1e6;
      if (round >= warmup) samples[name].push(ms);
    }
  }
  return Object.fromEntries(names.map((n) => [n, median(samples[n])]));
}

/**
 * Peak resident set (MB) of `node args...` run on its own. The child's own maxRSS would not do: on Linux
 * a child started from a large parent inherits the parent's high-water mark across fork and exec. So the
 * child is started by /usr/bin/time, a small process, when it exists, and its figure is the one used.
 * The child prints a JSON line last, which is returned with `maxRssMB` set.
 */
export function childPeakRss(args) {
  const time = '/usr/bin/time';
  const viaTime = fs.existsSync(time);
  const command = viaTime ? time : process.execPath;
  const argv = viaTime ? ['-f', 'tessaly-maxrss-kb=%M', process.execPath, ...args] : args;
  const result = spawnSync(command, argv, { encoding: 'utf8', maxBuffer: 1 << 26 });
  if (result.status !== 0) throw new Error(`child failed: ${result.stderr}`);
  const report = JSON.parse(result.stdout.trim().split('\n').at(-1));
  const measured = /tessaly-maxrss-kb=(\d+)/.exec(result.stderr ?? '');
  if (measured) report.maxRssMB = Number(measured[1]) / 1024;
  report.via = measured ? '/usr/bin/time' : 'process.resourceUsage';
  return report;
}

// ---- native helpers --------------------------------------------------------------------------------

/** Compiles a C file of bench/c into bench/.cache when the output is missing or older than the source. */
export function compileC(source, output, extraArgs = []) {
  const src = path.join(benchDir, 'c', source);
  const out = path.join(cacheDir, output);
  fs.mkdirSync(cacheDir, { recursive: true });
  const stale = !fs.existsSync(out) || fs.statSync(out).mtimeMs < fs.statSync(src).mtimeMs;
  if (stale) {
    const cc = process.env.CC ?? 'cc';
    const built = spawnSync(cc, ['-O2', ...extraArgs, '-o', out, src], { stdio: 'inherit' });
    if (built.status !== 0) throw new Error(`${cc} failed on ${src}`);
  }
  return out;
}

// ---- reporting -------------------------------------------------------------------------------------

// The machine by its shape (cores, architecture, memory, system), not by the CPU's brand name, so that
// a pasted report names no vendor.
export function machine() {
  const memory = Math.round(os.totalmem() / 2 ** 30);
  return `${os.availableParallelism()} cores, ${os.arch()}, ${memory} GB RAM, node ${process.version}, ${os.platform()} ${os.release()}`;
}

/** A markdown table from a header row and rows of cells. */
export function table(header, rows) {
  const lines = [`| ${header.join(' | ')} |`, `|${header.map((_, i) => (i === 0 ? '---' : '---:')).join('|')}|`];
  for (const row of rows) lines.push(`| ${row.join(' | ')} |`);
  return lines.join('\n');
}

export const fmt = {
  ms: (x) => (x >= 100 ? x.toFixed(0) : x >= 10 ? x.toFixed(1) : x.toFixed(2)),
  ratio: (x) => `${x.toFixed(2)}×`,
  int: (x) => x.toLocaleString('en-US'),
  mbs: (x) => x.toFixed(1),
};

/**
 * Builds `target` of bench/native (CMake, release) against the core of the source tree `source` into
 * bench/.cache/<prefix>-<tree's folder name>, and gives the program's path.
 */
export function buildNativeBench(target, prefix, source = repoDir) {
  const buildDir = path.join(cacheDir, `${prefix}-${path.basename(source)}`);
  const packageDir = (name) => path.dirname(require.resolve(`${name}/package.json`));
  const run = (args) => {
    const result = spawnSync('cmake', args, { stdio: ['ignore', 'ignore', 'inherit'] });
    if (result.status !== 0) throw new Error(`cmake ${args.join(' ')} failed`);
  };
  run(['-S', path.join(benchDir, 'native'), '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release', `-DTESSALY_SOURCE=${source}`,
    `-DTESSALY_TREE_SITTER_DIR=${packageDir('tree-sitter')}`,
    `-DTESSALY_TREE_SITTER_JSON_DIR=${packageDir('tree-sitter-json')}`]);
  run(['--build', buildDir, '--target', target, '-j', String(os.availableParallelism())]);
  return path.join(buildDir, target);
}
