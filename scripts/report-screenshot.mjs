// Writes docs/report.png, the picture of the report page that the README shows: a generated app
// workspace (bench/make-app-workspace.mjs, default options) in a temporary folder, `tessaly report` on it
// with a fixed time, and a screenshot of the top of the page in headless Chromium.
//
//   node scripts/report-screenshot.mjs [OUT.png]
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { DEFAULTS, generateAppWorkspace } from '../bench/make-app-workspace.mjs';
import { findChromium, launchChromium } from '../tests/js/support/chromium.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const target = path.resolve(process.argv[2] ?? path.join(repo, 'docs', 'report.png'));
const chromium = findChromium();
if (!chromium) {
  console.error('report-screenshot: no chromium on PATH (apt-get install chromium)');
  process.exit(1);
}
const scratch = mkdtempSync(path.join(os.tmpdir(), 'tessaly-screenshot-'));
try {
  const folder = path.join(scratch, 'apps');
  generateAppWorkspace(folder, DEFAULTS);
  const page = path.join(scratch, 'report.html');
  // A fixed time, so that the picture changes only when the page does.
  const made = spawnSync(process.execPath, [path.join(repo, 'bin', 'tessaly.mjs'), 'report', folder, '--out', page], {
    encoding: 'utf8',
    env: { ...process.env, SOURCE_DATE_EPOCH: '1798761600' },
  });
  if (made.status !== 0) throw new Error(`tessaly report failed: ${made.stderr}`);
  const browser = await launchChromium(chromium, { width: 1200, height: 1000 });
  try {
    await browser.page.goto(pathToFileURL(page).href);
    // The temporary folder is not what a reader needs to see.
    await browser.page.evaluate(() => {
      for (const code of document.querySelectorAll('.made code')) code.textContent = '~/apps';
    });
    mkdirSync(path.dirname(target), { recursive: true });
    await browser.page.screenshot({ path: target });
  } finally {
    await browser.close();
  }
  console.log(`wrote ${path.relative(process.cwd(), target) || target}`);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
