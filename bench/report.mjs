// `tessaly report` next to `tessaly check` on the same generated workspace (aim: report ≤ 2 × check),
// the size of the page, and the page in Chromium: time to first paint and the browser's memory with it
// open (the renderer's JavaScript heap and the resident memory of the browser's processes).
//
//   node bench/report.mjs [--runs N] [--preset large]
//
// The workspace is generated once into bench/.cache/<preset> and reused (common.mjs). Needs chromium on
// PATH for the browser figures; without it they are left out.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { fmt, machine, median, option, table, timeRounds, workspace } from './common.mjs';
import { main } from '../lib/cli/main.mjs';
import { findChromium, launchChromium } from '../tests/js/support/chromium.mjs';

const runs = Math.max(3, Number(option('runs', '5')));
const preset = option('preset', 'large');
const { root } = workspace(preset);
const out = mkdtempSync(path.join(os.tmpdir(), 'tessaly-report-bench-'));
const page = path.join(out, 'report.html');

async function run(args) {
  const sink = { write: () => true, isTTY: false };
  const code = await main(args, { stdout: sink, stderr: { write: () => true, isTTY: false }, env: {}, cwd: root });
  if (code > 1) throw new Error(`tessaly ${args.join(' ')} failed (exit ${code})`);
}

const medians = await timeRounds(
  { check: () => run(['check', root]), report: () => run(['report', root, '--out', page]) },
  { runs, warmup: 1 },
);
const rows = [
  ['tessaly check', `${fmt.ms(medians.check)} ms`],
  ['tessaly report --out FILE', `${fmt.ms(medians.report)} ms`],
  ['ratio (aim ≤ 2×)', `${(medians.report / medians.check).toFixed(2)}×`],
  ['page size', `${(statSync(page).size / 1e6).toFixed(2)} MB (${statSync(page).size} bytes)`],
];

/** Resident memory of a process and all its descendants, in MB (from /proc). */
function treeRss(pid) {
  // ps exits 1 when the process has no children.
  const children = spawnSync('ps', ['-o', 'pid=', '--ppid', String(pid)], { encoding: 'utf8' }).stdout.split('\n').filter(Boolean);
  let kb = 0;
  try {
    kb = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
  } catch {
    // ended meanwhile
  }
  return kb / 1024 + children.reduce((sum, child) => sum + treeRss(Number(child)), 0);
}

const chromium = findChromium();
if (chromium) {
  const paints = [];
  const heaps = [];
  const rss = [];
  for (let i = 0; i < runs; i++) {
    const browser = await launchChromium(chromium);
    const { page: tab, context, profile } = browser;
    await tab.goto(pathToFileURL(page).href, { waitUntil: 'load' });
    paints.push(await tab.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN));
    const session = await context.newCDPSession(tab);
    await session.send('Performance.enable');
    const { metrics } = await session.send('Performance.getMetrics');
    heaps.push(metrics.find((m) => m.name === 'JSHeapUsedSize').value / 1e6);
    // The browser's own process: the oldest one started with this profile folder.
    const browserPid = Number(execFileSync('pgrep', ['-o', '-f', `user-data-dir=${profile}`], { encoding: 'utf8' }).trim() || 0);
    if (browserPid) rss.push(treeRss(browserPid));
    await browser.close();
  }
  rows.push(['first contentful paint (file: URL)', `${median(paints).toFixed(0)} ms`]);
  rows.push(['renderer JavaScript heap, page open', `${median(heaps).toFixed(1)} MB`]);
  if (rss.length) rows.push(['resident memory of the browser processes, page open', `${median(rss).toFixed(0)} MB`]);
}
rmSync(out, { recursive: true, force: true });
console.log(machine());
console.log(`${preset} preset, median of ${runs}`);
console.log(table(['what', 'figure'], rows));
