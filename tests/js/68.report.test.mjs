// `tessaly report`: coverage counted as missing-translation judges (on a fixture whose every number is
// known, and against the findings of check on the judged sample and a generated app workspace), the
// JSON document and its comparison with an earlier one, and the command line.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import tessaly from './support/load.mjs';
import { systemPath } from './support/platform.mjs';
import { makeTree } from './support/workspace.mjs';
import { SHOP, SHOP_FILES, SHOP_PRODUCT as SLASHED_PRODUCT, strings } from './support/report_fixture.mjs';
import { gatherWorkspace } from '../../lib/check/model.mjs';
import { Context } from '../../lib/check/rules.mjs';
import { makeReport, measureRoots, REPORT_FORMAT_VERSION } from '../../lib/report/index.mjs';
import { DEFAULTS, generateAppWorkspace } from '../../bench/make-app-workspace.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const bin = path.join(root, 'bin', 'tessaly.mjs');
const tool = { name: 'tessaly', version: 'test' };

const run = (args, cwd = root) => spawnSync(process.execPath, [bin, ...args], { cwd, encoding: 'utf8' });
// The report names products and roots by their paths in the workspace, as the system writes them.
const SHOP_PRODUCT = systemPath(SLASHED_PRODUCT);
const SHOP_ROOT = systemPath('shop/entry/src/main/resources');

const reportOf = (folder, options = {}) => makeReport(tessaly, gatherWorkspace(tessaly, tessaly.Uri.file(folder)), { tool, ...options });

describe('coverage of a workspace whose numbers are known', () => {
  let tree;
  before(async () => {
    tree = await makeTree(SHOP);
  });
  after(() => tree.cleanup());

  it('counts each cell with fallback, texts already in the language and types a directory translates nowhere', () => {
    const { document } = reportOf(tree.root);
    const product = document.products.find((p) => p.id === SHOP_PRODUCT);
    assert.equal(product.texts, 4, 'greeting, farewell, count and items: size has no words, brand is not translatable');
    const cases = [
      // language, translated, missing, inLanguage, notAsked, coverage
      ['fr', 2, 1, 0, 1, 2 / 3],
      ['fr-wearable', 3, 0, 0, 1, 1],
      ['zh_CN', 4, 0, 0, 0, 1],
      ['en_US', 1, 0, 2, 1, 1],
    ];
    for (const [language, translated, missing, inLanguage, notAsked, coverage] of cases) {
      assert.deepEqual(product.cells[language], { texts: 4, translated, missing, inLanguage, notAsked, coverage }, language);
    }
    assert.deepEqual(Object.keys(product.cells).sort(), ['en_US', 'fr', 'fr-wearable', 'zh_CN']);
  });

  it('marks every cell of the status strings, the findings of one translation among them', () => {
    const { document } = reportOf(tree.root);
    const [only] = document.roots;
    // Element files in name order: plural.json before string.json.
    assert.deepEqual(only.entries, ['plural:items', 'string:greeting', 'string:farewell', 'string:count']);
    assert.deepEqual(only.status, { en_US: 'NTLL', fr: 'NTMP', 'fr-wearable': 'NFTF', zh_CN: 'TTTT' });
  });

  it('counts per language the extra translations and placeholder problems of check', () => {
    const { document } = reportOf(tree.root);
    const fr = document.languages.find((l) => l.name === 'fr');
    assert.deepEqual(
      { extra: fr.extra, placeholder: fr.placeholder, directories: fr.directories },
      { extra: 1, placeholder: 1, directories: 1 },
    );
    assert.deepEqual(document.findings.byRule['missing-translation'], { errors: 0, warnings: 1, notes: 0 });
    assert.equal(document.summary.check, '✖ 4 problems (1 error, 3 warnings) in 3 files');
    assert.equal(document.summary.scan, '1 project, 1 module, 1 product, 5 resource directories, 7 element files, 15 entries');
  });

  it('compares with an earlier document: translations added and removed per language, coverage per cell', async () => {
    const before = reportOf(tree.root).document;
    await tree.add({
      [SHOP_FILES.fr]: strings([['greeting', 'Bienvenue'], ['farewell', 'Au revoir'], ['count', '%s articles'], ['promo', 'Soldes']]),
      [SHOP_FILES.zh_CN]: strings([['farewell', '再见'], ['count', '购物车里有 %d 件']]),
    });
    try {
      const { compare } = reportOf(tree.root, { earlier: JSON.parse(JSON.stringify(before)) }).document;
      const byName = Object.fromEntries(compare.languages.map((l) => [l.name, l]));
      assert.deepEqual(byName.fr.added, [{ root: SHOP_ROOT, entry: 'string:farewell' }]);
      assert.deepEqual(byName.fr.removed, []);
      assert.deepEqual(byName.zh_CN.removed, [{ root: SHOP_ROOT, entry: 'string:greeting' }]);
      assert.equal(byName['fr-wearable'].translationsAdded + byName['fr-wearable'].translationsRemoved, 0);
      assert.deepEqual(
        compare.cells.map((c) => [c.product, c.language, c.before, c.after, c.change]),
        [
          [SHOP_PRODUCT, 'fr', 2 / 3, 1, 1 - 2 / 3],
          [SHOP_PRODUCT, 'zh_CN', 1, 0.75, -0.25],
        ],
      );
    } finally {
      await tree.add({ [SHOP_FILES.fr]: SHOP[SHOP_FILES.fr], [SHOP_FILES.zh_CN]: SHOP[SHOP_FILES.zh_CN] });
    }
  });
});

describe('coverage agrees with missing-translation', () => {
  const dataDir = path.join(root, 'tests', 'data', 'check');
  const folders = readdirSync(dataDir, { withFileTypes: true })
    .filter((entry) => entry.isDirectory())
    .map((entry) => ['judged case ' + entry.name, () => path.join(dataDir, entry.name)]);
  let app;
  before(async () => {
    app = await makeTree({});
    generateAppWorkspace(path.join(app.root, 'apps'), DEFAULTS);
  });
  after(() => app.cleanup());

  // Every base entry that some language directory lacks is a missing-translation finding at that entry,
  // and every such finding is an entry that one lacks; the least specific lacking directories are named.
  for (const [name, folder] of [...folders, ['generated app workspace', () => path.join(app.root, 'apps')]]) {
    it(name, () => {
      const model = gatherWorkspace(tessaly, tessaly.Uri.file(folder()));
      const { findings } = makeReport(tessaly, model, { tool });
      const ctx = new Context(tessaly, model);
      const lacking = new Map();
      for (const record of measureRoots(ctx, findings).values()) {
        record.entries.forEach((entry, i) => {
          const names = record.languages.filter((_, l) => record.status[l][i] === 'M');
          const at = ctx.entryLocation(entry);
          if (names.length) lacking.set(`${at.fsPath}:${at.line}:${at.column}`, names);
        });
      }
      const reported = findings.filter((f) => f.ruleId === 'missing-translation');
      assert.deepEqual(
        reported.map((f) => `${f.location.fsPath}:${f.location.line}:${f.location.column}`).sort(),
        [...lacking.keys()].sort(),
      );
      for (const f of reported) {
        const names = lacking.get(`${f.location.fsPath}:${f.location.line}:${f.location.column}`);
        const named = /has no translation in (.*)$/.exec(f.message)[1];
        for (const shown of named.replace(/^\d+ directories: /, '').replace(/, and \d+ more$/, '').split(', ')) {
          assert.ok(names.includes(shown), `${shown} named in "${f.message}" but not lacking in the coverage`);
        }
      }
    });
  }
});

describe('tessaly report on the command line', () => {
  let tree;
  before(async () => {
    tree = await makeTree({ ...SHOP, 'not-a-report.json': '{ "version": 2, "findings": [] }\n', 'later.json': '{ "version": 99, "products": [], "roots": [] }\n' });
  });
  after(() => tree.cleanup());

  it('writes one self-contained page: no script, style, font or image from elsewhere', () => {
    const result = run(['report', tree.root, '--out', path.join(tree.root, 'report.html')]);
    assert.equal(result.status, 0, result.stderr);
    assert.equal(result.stdout, '');
    const page = readFileSync(path.join(tree.root, 'report.html'), 'utf8');
    assert.match(page, /^<!DOCTYPE html>/);
    assert.doesNotMatch(page, /<script[^>]*\ssrc=|<link\b|<img\b|@import|url\(|https?:\/\//i);
    // File links are relative to the page's folder; positions open in an editor.
    assert.match(page, /href="shop\/entry\/src\/main\/resources\/fr\/element\/string\.json"/);
    // The root as the link writes it: with "/" (on Windows /C:/...).
    const linked = process.platform === 'win32' ? `/${tree.root.replaceAll('\\', '/')}` : tree.root;
    assert.match(page, new RegExp(`href="vscode://file${linked.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}/shop/entry/src/main/ets/pages/Index\\.ets:2:\\d+"`));
  });

  it('writes the JSON document with its version, and compares with an earlier one', () => {
    const first = run(['report', tree.root, '--format', 'json', '--out', path.join(tree.root, 'old.json')]);
    assert.equal(first.status, 0, first.stderr);
    const old = JSON.parse(readFileSync(path.join(tree.root, 'old.json'), 'utf8'));
    assert.equal(old.version, REPORT_FORMAT_VERSION);
    assert.equal(old.compare, undefined);
    const second = run(['report', tree.root, '--format', 'json', '--compare', path.join(tree.root, 'old.json')]);
    assert.equal(second.status, 0, second.stderr);
    const now = JSON.parse(second.stdout);
    assert.deepEqual(now.compare.cells, []);
    assert.equal(now.compare.against.generated, old.generated);
    const page = run(['report', tree.root, '--compare', path.join(tree.root, 'old.json')]);
    assert.match(page.stdout, /<section id="changes"/);
  });

  it('refuses what it cannot use, with the exit codes of the other commands', () => {
    const cases = [
      [['report', tree.root, '--format', 'sarif'], 2, /option '--format' takes html, json, not 'sarif'/],
      [['report', tree.root, tree.root], 2, /expected at most one folder/],
      [['report', tree.root, '--compare', path.join(tree.root, 'none.json')], 1, /cannot read .*none\.json: no such file/],
      [['report', tree.root, '--compare', path.join(tree.root, 'not-a-report.json')], 1, /is not a report of tessaly report --format json/],
      [['report', tree.root, '--compare', path.join(tree.root, 'later.json')], 1, /is a report of version 99; this tool compares with version 1/],
      [['report', tree.root, '--out', path.join(tree.root, 'no', 'such', 'folder', 'r.html')], 1, /cannot write/],
    ];
    for (const [args, status, message] of cases) {
      const result = run(args);
      assert.equal(result.status, status, `${args.join(' ')}: ${result.stderr}`);
      assert.match(result.stderr, message);
    }
  });

  it('is listed in the main help, and has a help of its own', () => {
    assert.match(run(['--help']).stdout, /^ {2}report \[folder\] /m);
    const help = run(['report', '--help']);
    assert.equal(help.status, 0);
    assert.match(help.stdout, /^Usage: tessaly report \[folder\] \[--out FILE\] \[--format FORMAT\] \[--compare OLD\.json\]/);
  });

  it('says the time it was made from SOURCE_DATE_EPOCH when set', () => {
    const result = spawnSync(process.execPath, [bin, 'report', tree.root, '--format', 'json'], {
      encoding: 'utf8',
      env: { ...process.env, SOURCE_DATE_EPOCH: '1800000000' },
    });
    assert.equal(JSON.parse(result.stdout).generated, '2027-01-15T08:00:00.000Z');
  });
});

