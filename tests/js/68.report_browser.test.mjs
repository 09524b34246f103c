// The report page in a real browser: Debian's Chromium, headless through playwright-core, opening the
// page from disk (a file: URL). The heat map's cells and counts, the findings' filters, the grid and its
// search, the static parts without JavaScript, and a grid of 10,000 entries in 100 languages that keeps
// only the rows in view in the document. Skipped only when no chromium is installed.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { findChromium, launchChromium } from './support/chromium.mjs';
import { systemPath } from './support/platform.mjs';
import { SHOP, SHOP_PRODUCT, wideWorkspace } from './support/report_fixture.mjs';
import { makeTree } from './support/workspace.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const bin = path.join(root, 'bin', 'tessaly.mjs');
const chromium = findChromium();
const skip = chromium ? false : 'no chromium on PATH: install Debian\'s chromium package to run the report page in a browser';

function writeReport(folder, out) {
  const result = spawnSync(process.execPath, [bin, 'report', folder, '--out', out], { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
  return pathToFileURL(out).href;
}

describe('the report page in Chromium', { skip }, () => {
  let tree;
  let browser;
  let url;
  before(async () => {
    tree = await makeTree(SHOP);
    url = writeReport(tree.root, path.join(tree.root, 'report.html'));
    browser = await launchChromium(chromium);
  });
  after(async () => {
    await browser?.close();
    await tree?.cleanup();
  });

  it('shows each cell with its share, and its counts as text for screen readers and on hover', async () => {
    const { page } = browser;
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(url);
    const cells = [
      ['fr', '66.6%', '2 of 3 translated, 1 missing'],
      ['fr-wearable', '100%', '3 of 3 translated, 0 missing'],
      ['en_US', '100%', '1 of 1 translated, 0 missing, 2 already in the language'],
    ];
    // The product's id names its module folder as the system writes paths; a backslash in a CSS string
    // is written twice.
    const product = systemPath(SHOP_PRODUCT).replaceAll('\\', '\\\\');
    for (const [language, share, counts] of cells) {
      const cell = page.locator(`td[data-product="${product}"][data-language="${language}"]`);
      const tip = cell.locator('.tip');
      const width = () => tip.evaluate((element) => element.getBoundingClientRect().width);
      await page.mouse.move(0, 0);
      assert.ok((await width()) <= 1, 'the counts are not drawn until the pointer is over the cell');
      assert.match(await cell.innerText(), new RegExp(`^${share.replace('.', '\\.')}`));
      assert.match(await tip.textContent(), new RegExp(counts));
      await cell.hover();
      assert.ok((await width()) > 50, `${language}: the counts show on hover`);
    }
    assert.equal(await page.locator('table.heat thead th[scope="col"]').count(), 5);
    assert.equal(await page.locator('#check-summary').textContent(), '✖ 4 problems (1 error, 3 warnings) in 3 files');
    assert.deepEqual(errors, []);
  });

  it('narrows the findings by rule, severity, module and language', async () => {
    const { page } = browser;
    await page.goto(url);
    const shown = () => page.locator('#findings li[data-r]:visible').count();
    assert.equal(await shown(), 4);
    const cases = [
      [{ rule: 'missing-translation' }, 1],
      [{ severity: 'e' }, 1],
      [{ language: 'fr' }, 3],
      [{ language: 'zh_CN' }, 0],
      [{ severity: 'w', language: 'fr' }, 3],
      [{ module: '0' }, 4],
      [{}, 4],
    ];
    for (const [filters, count] of cases) {
      for (const name of ['rule', 'severity', 'module', 'language']) {
        const select = page.locator(`#filters select[name="${name}"]`);
        if (name === 'rule' && filters.rule) await select.selectOption({ label: filters.rule });
        else await select.selectOption(filters[name] ?? '');
      }
      assert.equal(await shown(), count, JSON.stringify(filters));
      assert.equal(await page.locator('#filter-status').textContent(), `${count} of 4 listed findings shown`);
    }
  });

  it('shows a product\'s entries by languages, marks missing and suspicious cells, and searches them', async () => {
    const { page } = browser;
    await page.goto(url);
    await page.selectOption('#grid-product', { label: 'shop/entry / default' });
    await page.waitForSelector('#grid tr.row');
    assert.equal(await page.locator('#grid-status').textContent(), '4 of 4 entries · 4 languages');
    // The status letters of each drawn row, by entry; columns en_US, fr, fr-wearable, zh_CN.
    const letters = await page.evaluate(() =>
      Object.fromEntries(
        Array.from(document.querySelectorAll('#grid tr.row'), (tr) => [
          tr.querySelector('th').firstChild.textContent,
          Array.from(tr.querySelectorAll('td'), (td) => td.className.replace('cell', '').trim()).join(''),
        ]),
      ),
    );
    assert.deepEqual(letters, { 'plural:items': 'NNNT', 'string:greeting': 'TTFT', 'string:farewell': 'LMTT', 'string:count': 'LPFT' });
    await page.fill('#grid-search', 'fare');
    await page.waitForFunction(() => document.querySelector('#grid-status').textContent.startsWith('1 of 4'));
    await page.fill('#grid-search', '');
    await page.selectOption('#grid-show', 'PE');
    await page.waitForFunction(() => document.querySelector('#grid-status').textContent.startsWith('1 of 4'));
    assert.equal(await page.locator('#grid tr.row th').evaluate((th) => th.firstChild.textContent), 'string:count');
  });

  it('shows the heat map, the bars and the findings without JavaScript, and no controls that need it', async () => {
    const plain = await launchChromium(chromium, { javaScriptEnabled: false });
    try {
      await plain.page.goto(url);
      assert.equal(await plain.page.locator('table.heat td[data-language]').count(), 4);
      assert.equal(await plain.page.locator('table.bars tbody tr').count(), 4);
      assert.equal(await plain.page.locator('#findings li[data-r]:visible').count(), 4);
      assert.equal(await plain.page.locator('#filters').isVisible(), false);
      assert.equal(await plain.page.locator('#grid-controls').isVisible(), false);
      // Keyboard: the first tab stop is the skip link, then the section links.
      await plain.page.keyboard.press('Tab');
      assert.equal(await plain.page.evaluate(() => document.activeElement.textContent), 'Skip to the report');
    } finally {
      await plain.close();
    }
  });
});

describe('the grid of 10,000 entries in 100 languages', { skip }, () => {
  let tree;
  let browser;
  before(async () => {
    tree = await makeTree(wideWorkspace(10_000, 100));
    browser = await launchChromium(chromium);
  });
  after(async () => {
    await browser?.close();
    await tree?.cleanup();
  });

  it('keeps only the rows in view in the document, and finds an entry among all', async (t) => {
    const started = Date.now();
    const url = writeReport(tree.root, path.join(tree.root, 'report.html'));
    t.diagnostic(`report written in ${Date.now() - started} ms`);
    const { page } = browser;
    await page.goto(url);
    const chosen = Date.now();
    await page.selectOption('#grid-product', { label: 'wide/entry / default' });
    await page.waitForSelector('#grid tr.row');
    t.diagnostic(`product unpacked and drawn in ${Date.now() - chosen} ms`);
    assert.equal(await page.locator('#grid-status').textContent(), '10000 of 10000 entries · 100 languages');
    const drawn = await page.locator('#grid tr.row').count();
    assert.ok(drawn > 0 && drawn < 100, `${drawn} rows in the document`);
    assert.equal(await page.locator('#grid table').getAttribute('aria-rowcount'), '10001');
    // Scrolled to the end, the last rows are drawn in place of the first.
    await page.locator('#grid').evaluate((box) => {
      box.scrollTop = box.scrollHeight;
    });
    await page.waitForSelector('#grid tr.row[aria-rowindex="10001"]');
    assert.equal(await page.locator('#grid tr.row[aria-rowindex="2"]').count(), 0);
    const searched = Date.now();
    await page.fill('#grid-search', 'entry_9999');
    await page.waitForFunction(() => document.querySelector('#grid-status').textContent.startsWith('1 of 10000'));
    t.diagnostic(`search over 10,000 entries answered in ${Date.now() - searched} ms`);
    await page.selectOption('#grid-show', 'M');
    await page.fill('#grid-search', '');
    // Every seventh entry is missing in a language, shifted by one for each language: all entries lack one.
    await page.waitForFunction(() => document.querySelector('#grid-status').textContent.startsWith('10000 of 10000'));
  });
});
