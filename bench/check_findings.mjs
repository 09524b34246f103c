// What `tessaly check` finds on a generated workspace with planted mistakes (make-app-workspace.mjs),
// per rule: findings reported, planted mistakes found, false findings (reported, not planted, not a
// note) and notes; for the current tree and, with --before, for another checkout next to it.
//
//   node bench/check_findings.mjs [--preset small|medium|large] [--before DIR]
//        [--show false|true|missed] [--rule ID] [--limit N] [--side before|after]
//
// The workspace is generated once into bench/.cache/app-<preset> and reused while the generator and the
// options are the same; check reads it through a link outside the hidden folder. DIR is the root of
// another checkout (a folder with its own bin/tessaly.mjs); it runs with TESSALY_NATIVE_PATH set to
// this tree's build unless that variable names another. A finding is the planted one when its rule,
// path and line agree (columns are not compared); a second finding at the same place counts as false.
// --show lists findings of one kind (the after run unless --side before), up to --limit per rule.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { GENERATOR, MANIFEST, generatorDigest } from './make-app-workspace.mjs';

const benchDir = path.dirname(fileURLToPath(import.meta.url));
const repoDir = path.dirname(benchDir);

export const PRESETS = {
  small: { apps: 2, modules: 4, languages: 6, seed: 1 },
  medium: { apps: 5, modules: 6, languages: 10, seed: 1 },
  large: { apps: 16, modules: 8, languages: 16, seed: 1 },
};

function parseOptions(argv) {
  const fail = (message) => {
    console.error(`check_findings: ${message}`);
    process.exit(2);
  };
  const names = ['preset', 'before', 'show', 'rule', 'limit', 'side'];
  let values;
  try {
    ({ values } = parseArgs({ args: argv, options: Object.fromEntries(names.map((n) => [n, { type: 'string' }])) }));
  } catch (error) {
    fail(error.message);
  }
  const chosen = { preset: 'medium', before: null, show: null, rule: null, limit: '15', side: 'after', ...values };
  if (!Object.hasOwn(PRESETS, chosen.preset)) fail(`unknown preset ${chosen.preset} (small, medium, large)`);
  if (chosen.show !== null && !['false', 'true', 'missed', 'note'].includes(chosen.show)) fail('--show takes false, true, missed or note');
  chosen.limit = Number(chosen.limit);
  return chosen;
}

/** The preset's workspace, written when the cached one is missing or from another generator or options. */
function workspace(preset) {
  const real = path.join(benchDir, '.cache', `app-${preset}`);
  const options = PRESETS[preset];
  let manifest = null;
  try {
    manifest = JSON.parse(fs.readFileSync(path.join(real, MANIFEST), 'utf8'));
  } catch {
    manifest = null;
  }
  const current =
    manifest?.generator === GENERATOR && manifest.digest === generatorDigest() && JSON.stringify(manifest.options) === JSON.stringify(options);
  if (!current) {
    process.stderr.write(`generating the ${preset} app workspace into ${real} ...\n`);
    fs.rmSync(real, { recursive: true, force: true }); // bench/.cache is the benches' own
    const args = [path.join(benchDir, 'make-app-workspace.mjs'), real, '--quiet', ...Object.entries(options).flatMap(([k, v]) => [`--${k}`, String(v)])];
    const made = spawnSync(process.execPath, args, { stdio: ['ignore', 'inherit', 'inherit'] });
    if (made.status !== 0) throw new Error(`make-app-workspace failed (exit ${made.status})`);
    manifest = JSON.parse(fs.readFileSync(path.join(real, MANIFEST), 'utf8'));
  }
  // A walk prunes names beginning with ".", so check reads the workspace through a link outside .cache.
  const linkDir = path.join(os.tmpdir(), 'tessaly-bench');
  fs.mkdirSync(linkDir, { recursive: true });
  const link = path.join(linkDir, `app-${preset}`);
  let target = null;
  try {
    target = fs.readlinkSync(link);
  } catch {
    target = null;
  }
  if (target !== real) {
    fs.rmSync(link, { force: true });
    fs.symlinkSync(real, link);
  }
  return { root: link, manifest };
}

/** Runs `check --format json` of the checkout at `checkout` on `root`: its findings and the time taken. */
function runCheck(checkout, root, env) {
  const started = process.hrtime.bigint();
  const run = spawnSync(process.execPath, [path.join(checkout, 'bin', 'tessaly.mjs'), 'check', root, '--format', 'json'], {
    env,
    maxBuffer: 1 << 30,
    encoding: 'utf8',
  });
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  if (run.status !== 0 && run.status !== 1) throw new Error(`check of ${checkout} failed (exit ${run.status}): ${run.stderr}`);
  return { findings: JSON.parse(run.stdout).findings, ms };
}

const placeOf = (f) => `${f.ruleId}\u0000${f.path}\u0000${f.line ?? ''}`;

/** Each finding sorted into planted (the first at a planted place), note or false; and what was missed. */
function classify(findings, planted) {
  const wanted = new Map(planted.map((p) => [placeOf(p), p]));
  const met = new Set();
  const sorted = { true: [], false: [], note: [], missed: [] };
  for (const finding of findings) {
    const place = placeOf(finding);
    if (wanted.has(place) && !met.has(place)) {
      met.add(place);
      sorted.true.push(finding);
    } else if (finding.severity === 'note') sorted.note.push(finding);
    else sorted.false.push(finding);
  }
  for (const [place, p] of wanted) if (!met.has(place)) sorted.missed.push(p);
  return sorted;
}

function perRule(sorted, rules) {
  const rows = new Map(rules.map((r) => [r, { reported: 0, found: 0, false: 0, notes: 0 }]));
  const row = (r) => rows.get(r);
  for (const f of sorted.true) (row(f.ruleId).reported++, row(f.ruleId).found++);
  for (const f of sorted.false) (row(f.ruleId).reported++, row(f.ruleId).false++);
  for (const f of sorted.note) (row(f.ruleId).reported++, row(f.ruleId).notes++);
  return rows;
}

function share(part, whole) {
  return whole === 0 ? '–' : `${Math.round((100 * part) / whole)}%`;
}

function table(header, rows) {
  const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => String(r[i]).length)));
  const fmt = (cells) => `| ${cells.map((c, i) => (i === 0 ? String(c).padEnd(widths[i]) : String(c).padStart(widths[i]))).join(' | ')} |`;
  return [fmt(header), `|${widths.map((w, i) => (i === 0 ? `${'-'.repeat(w + 1)}-` : `${'-'.repeat(w + 1)}:`)).join('|')}|`, ...rows.map(fmt)].join('\n');
}

function main() {
  const options = parseOptions(process.argv.slice(2));
  const { root, manifest } = workspace(options.preset);
  const planted = manifest.planted;
  const sides = [];
  if (options.before) {
    const checkout = path.resolve(options.before);
    if (!fs.existsSync(path.join(checkout, 'bin', 'tessaly.mjs'))) throw new Error(`${checkout} has no bin/tessaly.mjs`);
    const env = { ...process.env, TESSALY_NATIVE_PATH: process.env.TESSALY_NATIVE_PATH || path.join(repoDir, 'build', 'Release', 'tessaly.node') };
    sides.push({ name: 'before', ...runCheck(checkout, root, env) });
  }
  sides.push({ name: 'after', ...runCheck(repoDir, root, process.env) });
  for (const side of sides) side.sorted = classify(side.findings, planted);

  const rules = [...new Set([...planted.map((p) => p.ruleId), ...sides.flatMap((s) => s.findings.map((f) => f.ruleId))])].sort();
  const plantedBy = (r) => planted.filter((p) => p.ruleId === r).length;
  for (const side of sides) side.rows = perRule(side.sorted, rules);
  const { stats } = manifest;
  console.log(
    `check findings, ${options.preset} preset (${Object.entries(PRESETS[options.preset]).map(([k, v]) => `${k} ${v}`).join(', ')}): ` +
      `${stats.files} files, ${stats.projects} projects, ${stats.modules} modules, ${stats.elementFiles} element files, ${stats.sourceFiles} source files; ` +
      `${planted.length} planted mistakes`,
  );
  console.log(sides.map((s) => `${s.name}: ${s.findings.length} findings in ${Math.round(s.ms)} ms`).join('; '));
  console.log('');
  const header = ['rule', 'planted'];
  for (const s of sides) header.push(`${s.name} reported`, `${s.name} found`, `${s.name} false`, `${s.name} notes`);
  header.push('false share (after)');
  const rows = rules.map((r) => {
    const cells = [r, plantedBy(r)];
    for (const s of sides) {
      const x = s.rows.get(r);
      cells.push(x.reported, `${x.found}/${plantedBy(r)}`, x.false, x.notes);
    }
    const after = sides[sides.length - 1].rows.get(r);
    cells.push(share(after.false, after.reported - after.notes));
    return cells;
  });
  const total = ['total', planted.length];
  for (const s of sides) total.push(s.findings.length, `${s.sorted.true.length}/${planted.length}`, s.sorted.false.length, s.sorted.note.length);
  const last = sides[sides.length - 1].sorted;
  total.push(share(last.false.length, last.true.length + last.false.length));
  console.log(table(header, [...rows, total]));

  const after = sides[sides.length - 1];
  if (after.sorted.missed.length > 0) {
    console.log(`\nplanted mistakes the after run missed: ${after.sorted.missed.length}`);
    for (const p of after.sorted.missed.slice(0, options.limit)) console.log(`  ${p.ruleId}  ${p.path}:${p.line ?? ''}  ${p.what}`);
  }
  if (options.show) {
    const side = sides.find((s) => s.name === options.side) ?? after;
    const list = side.sorted[options.show];
    console.log(`\n${options.show} (${side.name}), at most ${options.limit} per rule:`);
    const shown = new Map();
    for (const f of list) {
      if (options.rule && f.ruleId !== options.rule) continue;
      const n = shown.get(f.ruleId) ?? 0;
      if (n >= options.limit) continue;
      shown.set(f.ruleId, n + 1);
      console.log(`  ${f.ruleId}  ${f.path}:${f.line ?? ''}  ${f.message ?? f.what}`);
    }
  }
}

main();
