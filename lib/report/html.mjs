// The report as one HTML file that needs nothing else: its style and script are read from page.css and
// page.js beside this file and written into it, the data of the entry grid is in it as gzip (the page
// unpacks one product's part when it is chosen, with the browser's DecompressionStream), and nothing is
// fetched. The heat map, the bars and the findings are plain HTML, read without JavaScript; the script
// adds the findings' filters and the grid.
//
// Findings: every one is counted, but a workspace can have hundreds of thousands, so the list holds at
// most FINDINGS_SHOWN of them, at most PER_FILE of one file, taken from each rule in turn, and says how
// many it leaves out (`tessaly check` lists them all).
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { RULES } from '../check/rules.mjs';
import { CELL, modulesOf } from './coverage.mjs';

export const FINDINGS_SHOWN = 1000;
export const PER_FILE = 20;
/** Texts in the grid are cut to this many characters (the page shows a line of each). */
const TEXT_LIMIT = 160;

// The folder of this file as a path of this system (a URL's pathname is neither decoded nor, on
// Windows, a path: /C:/...).
const here = path.dirname(fileURLToPath(import.meta.url));
const asset = (name) => readFileSync(path.join(here, name), 'utf8');

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
/** Text for HTML content and attribute values. */
export const escapeHtml = (text) => String(text).replace(/[&<>"']/g, (c) => ESCAPES[c]);

const number = (n) => n.toLocaleString('en-US');
const percent = (share) => (share === null ? '—' : `${Math.floor(share * 1000) / 10}%`);

/** The colour step of a share: 0 to 10, 10 only for all; 'n' when nothing is asked. */
const step = (share) => (share === null ? 'n' : share === 1 ? 10 : Math.min(9, Math.floor(share * 10)));

/** A script element's JSON: nothing in it can end the element or start a comment. */
const scriptJson = (value) => JSON.stringify(value).replace(/</g, '\\u003c').replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');

const cut = (text) => {
  if (text === null || text === undefined) return null;
  const value = String(text);
  return value.length > TEXT_LIMIT ? `${value.slice(0, TEXT_LIMIT - 1)}…` : value;
};

/** An href for a file: relative to the folder the page is written to, each segment encoded. */
function fileHref(from, fsPath) {
  const relative = path.relative(from, fsPath) || '.';
  return relative.split(path.sep).map(encodeURIComponent).join('/');
}

/**
 * An editor link to a position: vscode://file/<absolute path>:<line>:<column>, the path written with "/"
 * (on Windows vscode://file/C:/Users/...).
 */
function editorHref(fsPath, line, column) {
  const slashed = path.sep === '\\' ? `/${fsPath.replaceAll('\\', '/')}` : fsPath;
  const encoded = slashed.split('/').map((part, i) => (i === 1 && /^[A-Za-z]:$/.test(part) ? part : encodeURIComponent(part))).join('/');
  return `vscode://file${encoded}${line === null ? '' : `:${line}:${column}`}`;
}

const plural = (count, one, many = `${one}s`) => `${number(count)} ${count === 1 ? one : many}`;

function cellTitle(language, label, cell) {
  const parts = [`${number(cell.translated)} of ${number(cell.translated + cell.missing)} translated`, `${number(cell.missing)} missing`];
  if (cell.inLanguage) parts.push(`${number(cell.inLanguage)} already in the language`);
  if (cell.notAsked) parts.push(`${number(cell.notAsked)} of a type the directory does not translate`);
  return `${language}, ${label}: ${parts.join(', ')} (${number(cell.texts)} texts of base)`;
}

function heatMap(document, compare) {
  const names = document.languages.map((l) => l.name);
  const changes = new Map((compare?.cells ?? []).map((c) => [`${c.product}\u0000${c.language}`, c]));
  const out = [];
  out.push('<table class="heat">');
  out.push('<caption>Share of the texts of base each language has, per product. Empty: the product has no directory of that language.</caption>');
  out.push(`<thead><tr><th scope="col">Product</th>${names.map((n) => `<th scope="col">${escapeHtml(n)}</th>`).join('')}</tr></thead>`);
  let project = null;
  let module = null;
  for (const product of document.products) {
    if (product.project !== project) {
      if (project !== null) out.push('</tbody>');
      project = product.project;
      module = null;
      out.push(`<tbody><tr class="group"><th scope="rowgroup" colspan="${names.length + 1}">Project ${escapeHtml(project)}</th></tr>`);
    }
    const label = `${product.module} / ${product.product}`;
    const moduleShown = product.modulePath !== module ? escapeHtml(product.module) : '<span class="same" aria-hidden="true">↳</span><span class="sr">' + escapeHtml(product.module) + '</span>';
    module = product.modulePath;
    out.push(`<tr><th scope="row"><span class="module">${moduleShown}</span> / ${escapeHtml(product.product)} <span class="count">${number(product.texts)}</span></th>`);
    for (const name of names) {
      const cell = product.cells[name];
      if (!cell) {
        out.push('<td class="none"><span class="sr">no directory</span></td>');
        continue;
      }
      const title = cellTitle(name, label, cell);
      const change = changes.get(`${product.id}\u0000${name}`);
      let arrow = '';
      if (change && change.change !== null) {
        const up = change.change > 0;
        arrow = ` <span class="delta" title="${up ? 'up' : 'down'} from ${percent(change.before)}">${up ? '▲' : '▼'}<span class="sr"> ${up ? 'up' : 'down'} from ${percent(change.before)}</span></span>`;
      }
      // The counts are written once: read by screen readers, and shown as a tooltip on hover (page.css).
      out.push(
        `<td class="h${step(cell.coverage)}" data-product="${escapeHtml(product.id)}" data-language="${escapeHtml(name)}"` +
          ` data-translated="${cell.translated}" data-missing="${cell.missing}">${percent(cell.coverage)}${arrow}<span class="tip">: ${escapeHtml(title)}</span></td>`,
      );
    }
    out.push('</tr>');
  }
  if (project !== null) out.push('</tbody>');
  out.push('</table>');
  return out.join('\n');
}

function legend() {
  const steps = [];
  for (let i = 0; i <= 10; i++) steps.push(`<li class="h${i}">${i === 10 ? '100%' : `${i * 10}–${i * 10 + 9}%`}</li>`);
  steps.push('<li class="hn">— nothing asked</li>');
  return `<ul class="legend" aria-label="Colour scale">${steps.join('')}</ul>`;
}

function languageBars(document) {
  const maxOther = Math.max(1, ...document.languages.map((l) => Math.max(l.extra, l.placeholder)));
  const rows = document.languages.map((l) => {
    const asked = l.translated + l.missing;
    const t = asked === 0 ? 0 : (l.translated / asked) * 100;
    const label = `${percent(l.coverage)} translated: ${number(l.translated)} translated, ${number(l.missing)} missing`;
    const small = (value, kind) =>
      `<td class="num">${number(value)}<span class="mini ${kind}" style="width:${((value / maxOther) * 4).toFixed(2)}em" aria-hidden="true"></span></td>`;
    return (
      `<tr data-language="${escapeHtml(l.name)}"><th scope="row">${escapeHtml(l.name)} <span class="count">${plural(l.directories, 'directory', 'directories')}</span></th>` +
      `<td><div class="bar" role="img" aria-label="${escapeHtml(label)}"><span class="t" style="width:${t.toFixed(2)}%"></span><span class="m" style="width:${(asked === 0 ? 0 : 100 - t).toFixed(2)}%"></span></div></td>` +
      `<td class="num">${percent(l.coverage)}</td><td class="num">${number(l.translated)}</td><td class="num">${number(l.missing)}</td>` +
      `${small(l.extra, 'x')}${small(l.placeholder, 'p')}</tr>`
    );
  });
  return (
    '<table class="bars"><caption>Each resource root counted once. Bar: translated (dark) and missing (striped) of the texts each language is asked to translate.</caption>' +
    '<thead><tr><th scope="col">Language</th><th scope="col">Translated and missing</th><th scope="col">Coverage</th><th scope="col">Translated</th>' +
    '<th scope="col">Missing</th><th scope="col">Extra</th><th scope="col">Placeholder problems</th></tr></thead>' +
    `<tbody>${rows.join('\n')}</tbody></table>`
  );
}

function changesSection(compare) {
  if (!compare) return '';
  const rows = compare.languages.map(
    (l) =>
      `<tr><th scope="row">${escapeHtml(l.name)}</th><td class="num">+${number(l.translationsAdded)}</td><td class="num">−${number(l.translationsRemoved)}</td>` +
      `<td class="num">+${number(l.textsAdded)}</td><td class="num">−${number(l.textsRemoved)}</td></tr>`,
  );
  const list = (title, items) =>
    items.length === 0
      ? ''
      : `<details><summary>${escapeHtml(title)} (${number(items.length)})</summary><ul class="plain">${items
          .slice(0, 50)
          .map((i) => `<li><code>${escapeHtml(i.entry)}</code> in ${escapeHtml(i.root)}</li>`)
          .join('')}${items.length > 50 ? `<li>and ${number(items.length - 50)} more</li>` : ''}</ul></details>`;
  const details = compare.languages
    .map((l) => list(`${l.name}: translations added`, l.added) + list(`${l.name}: translations removed`, l.removed))
    .join('');
  const cells = compare.cells.map(
    (c) =>
      `<tr><th scope="row">${escapeHtml(c.product)}</th><td>${escapeHtml(c.language)}</td><td class="num">${percent(c.before)}</td>` +
      `<td class="num">${percent(c.after)}</td><td class="num">${c.change === null ? '—' : `${c.change > 0 ? '▲ +' : '▼ '}${(c.change * 100).toFixed(1)}`}</td></tr>`,
  );
  return `<section id="changes" aria-labelledby="changes-h"><h2 id="changes-h">Since the earlier report</h2>
<p>Compared with the report made ${escapeHtml(compare.against.generated ?? 'at an unknown time')}${compare.against.tool ? ` by ${escapeHtml(compare.against.tool.name)} ${escapeHtml(compare.against.tool.version)}` : ''}.</p>
<table class="plain-table"><caption>Translations and texts of base added and removed, per language</caption>
<thead><tr><th scope="col">Language</th><th scope="col">Translations added</th><th scope="col">Translations removed</th><th scope="col">Texts added</th><th scope="col">Texts removed</th></tr></thead>
<tbody>${rows.join('\n')}</tbody></table>
${details}
<table class="plain-table"><caption>Cells whose coverage changed (${number(cells.length)})</caption>
<thead><tr><th scope="col">Product</th><th scope="col">Language</th><th scope="col">Before</th><th scope="col">Now</th><th scope="col">Change (points)</th></tr></thead>
<tbody>${cells.join('\n')}</tbody></table>
</section>`;
}

/** The findings to list: each rule in turn gives its next file, until the budget is spent. */
function chooseFindings(findings) {
  const byRule = new Map();
  for (const f of findings) {
    let files = byRule.get(f.ruleId);
    if (!files) byRule.set(f.ruleId, (files = new Map()));
    let list = files.get(f.location.fsPath);
    if (!list) files.set(f.location.fsPath, (list = []));
    list.push(f);
  }
  const order = RULES.map((r) => r.id).filter((id) => byRule.has(id));
  const queues = new Map(order.map((id) => [id, [...byRule.get(id).entries()]]));
  const shown = new Map(order.map((id) => [id, []]));
  let budget = FINDINGS_SHOWN;
  let more = true;
  while (budget > 0 && more) {
    more = false;
    for (const id of order) {
      const queue = queues.get(id);
      if (queue.length === 0 || budget === 0) continue;
      const [fsPath, list] = queue.shift();
      const taken = list.slice(0, Math.min(PER_FILE, budget));
      budget -= taken.length;
      shown.get(id).push({ fsPath, taken, total: list.length });
      more = true;
    }
  }
  return { order, byRule, shown };
}

function findingsSection(document, findings, { model, modules, languagesOf, linkFrom }) {
  const { order, byRule, shown } = chooseFindings(findings);
  const moduleIndex = new Map(modules.map((m, i) => [m.key, i]));
  const ruleIndex = new Map(order.map((id, i) => [id, i]));
  const out = [];
  const intro =
    '<p>Positions link to the place in an editor (<code>vscode://file/…</code> links, which open on the machine the report was made on); ' +
    'file names link to the file, relative to the page\'s folder.</p>';
  const listed = [...shown.values()].reduce((n, files) => n + files.reduce((k, f) => k + f.taken.length, 0), 0);
  out.push(`<section id="findings" aria-labelledby="findings-h"><h2 id="findings-h">Findings</h2>`, intro);
  const summaryRows = order.map((id) => {
    const c = document.findings.byRule[id];
    return `<tr><th scope="row"><a href="#rule-${id}">${id}</a></th><td class="num">${number(c.errors)}</td><td class="num">${number(c.warnings)}</td><td class="num">${number(c.notes)}</td><td class="num">${number(byRule.get(id).size)}</td></tr>`;
  });
  out.push(
    `<table class="plain-table"><caption>Findings of check per rule</caption><thead><tr><th scope="col">Rule</th><th scope="col">Errors</th><th scope="col">Warnings</th><th scope="col">Notes</th><th scope="col">Files</th></tr></thead><tbody>${summaryRows.join('')}</tbody></table>`,
  );
  if (listed < findings.length) {
    out.push(
      `<p>The list holds ${number(listed)} of the ${number(findings.length)} findings (at most ${PER_FILE} of one file, ${number(FINDINGS_SHOWN)} in all, taken from each rule in turn); <code>tessaly check</code> lists them all.</p>`,
    );
  }
  const languageNames = document.languages.map((l) => l.name);
  const option = (value, text) => `<option value="${escapeHtml(value)}">${escapeHtml(text)}</option>`;
  out.push(`<form id="filters" class="filters" hidden aria-label="Filter the findings">
<label>Rule <select name="rule">${option('', 'every rule')}${order.map((id, i) => option(i, id)).join('')}</select></label>
<label>Severity <select name="severity">${option('', 'every severity')}${option('e', 'error')}${option('w', 'warning')}${option('n', 'note')}</select></label>
<label>Module <select name="module">${option('', 'every module')}${modules.map((m, i) => option(i, m.label)).join('')}</select></label>
<label>Language <select name="language">${option('', 'every language')}${languageNames.map((n) => option(n, n)).join('')}</select></label>
<output id="filter-status" aria-live="polite"></output>
</form>`);
  const severityLetter = { error: 'e', warning: 'w', note: 'n' };
  for (const id of order) {
    const files = shown.get(id);
    const total = document.findings.byRule[id];
    const count = total.errors + total.warnings + total.notes;
    out.push(
      `<section class="rule" id="rule-${id}" aria-labelledby="rule-${id}-h"><h3 id="rule-${id}-h">${id} <span class="count">${plural(count, 'finding')} in ${plural(byRule.get(id).size, 'file')}</span></h3>`,
    );
    for (const { fsPath, taken, total: inFile } of files) {
      const relative = path.relative(model.root, fsPath) || '.';
      out.push(
        `<details open class="file"><summary><a href="${escapeHtml(fileHref(linkFrom, fsPath))}">${escapeHtml(relative)}</a> <span class="count">${plural(inFile, 'finding')}</span></summary><ul class="findings">`,
      );
      for (const f of taken) {
        const { line, column } = f.location;
        const module = modules.moduleOf(f);
        const languages = languagesOf(f);
        const position = line === null ? 'folder' : `${line}:${column}`;
        out.push(
          `<li data-r="${ruleIndex.get(id)}" data-s="${severityLetter[f.severity]}" data-m="${module === null ? '' : moduleIndex.get(module)}" data-l="${escapeHtml(languages.join(' '))}">` +
            `<a class="pos" href="${escapeHtml(editorHref(f.location.fsPath, line, column))}">${position}</a> ` +
            `<span class="sev ${f.severity}">${f.severity}</span> ${escapeHtml(f.message)}</li>`,
        );
      }
      if (inFile > taken.length) out.push(`<li class="more">and ${plural(inFile - taken.length, 'more finding')} in this file</li>`);
      out.push('</ul></details>');
    }
    const left = byRule.get(id).size - files.length;
    if (left > 0) out.push(`<p class="more">and ${plural(left, 'more file')} with findings of ${id}</p>`);
    out.push('</section>');
  }
  if (findings.length === 0) out.push('<p>check found nothing.</p>');
  out.push('</section>');
  return out.join('\n');
}

/** The grid's data of each root, packed: entry names, base texts, status strings and translations. */
function gridData(document, measured, model) {
  const roots = [];
  const rootIndex = new Map();
  for (const [root, record] of measured) {
    rootIndex.set(root, roots.length);
    const data = {
      path: path.relative(model.root, root.fsPath) || '.',
      languages: record.languages,
      keys: record.entries.map((e) => e.key),
      texts: record.entries.map((e) => cut(e.text)),
      status: record.status,
      translations: record.translations.map((list) => list.map(cut)),
    };
    const packed = gzipSync(JSON.stringify(data), { level: 9 }).toString('base64');
    roots.push({ path: data.path, languages: data.languages, size: data.keys.length, packed });
  }
  const products = [];
  for (const { module } of modulesOf(model)) {
    for (const product of module.products) {
      const own = product.resourceRoots.filter((r) => rootIndex.has(r)).map((r) => rootIndex.get(r));
      products.push({ label: `${path.relative(model.root, module.fsPath) || '.'} / ${product.name}`, roots: own });
    }
  }
  return { roots, products, cells: CELL };
}

/**
 * The page.
 * @param {object} document from reportDocument
 * @param {{ model: object, measured: Map, findings: object[], compare?: object, linkFrom: string, lacking: Map }} parts
 *   linkFrom: the folder the page is written to (file links are relative to it); lacking: the language
 *   directory names each missing-translation finding stands for, by its position
 */
export function renderHtml(document, { model, measured, findings, compare = null, linkFrom, lacking }) {
  const modules = modulesOf(model).map(({ project, module }) => ({
    key: module,
    label: path.relative(model.root, module.fsPath) || '.',
    project,
  }));
  const moduleOfRoot = (root) => root?.products[0]?.module ?? null;
  modules.moduleOf = (f) => {
    const { fsPath } = f.location;
    const file = model.elementFiles.get(fsPath);
    if (file?.directory) return moduleOfRoot(file.directory.root);
    const source = model.sourceFiles.get(fsPath) ?? model.resourceJson.get(fsPath);
    if (source) return source.products[0]?.module ?? null;
    return moduleOfRoot(model.resourceRoots.get(path.dirname(fsPath)));
  };
  const languagesOf = (f) => {
    if (f.ruleId === 'missing-translation') return lacking.get(`${f.location.fsPath}\u0000${f.location.line}:${f.location.column}`) ?? [];
    const directory = model.elementFiles.get(f.location.fsPath)?.directory;
    return directory && directory.kind === 'qualifier' && document.languages.some((l) => l.name === directory.name) ? [directory.name] : [];
  };
  const workspaceName = path.basename(model.root) || model.root;
  const data = {
    rules: RULES.map((r) => r.id),
    grid: gridData(document, measured, model),
  };
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="generator" content="${escapeHtml(`${document.tool.name} ${document.tool.version}`)}">
<title>Translation coverage of ${escapeHtml(workspaceName)}</title>
<style>
${asset('page.css')}
</style>
</head>
<body>
<a class="skip" href="#main">Skip to the report</a>
<header>
<h1>Translation coverage of ${escapeHtml(workspaceName)}</h1>
<p class="made">Made <time datetime="${escapeHtml(document.generated)}">${escapeHtml(document.generated.replace('T', ' ').replace(/\.\d+Z$/, ' UTC').replace(/Z$/, ' UTC'))}</time> by ${escapeHtml(document.tool.name)} ${escapeHtml(document.tool.version)} from <code>${escapeHtml(model.root)}</code>.</p>
<dl class="totals">
<dt>Workspace</dt><dd id="scan-summary">${escapeHtml(document.summary.scan)}</dd>
<dt>Check</dt><dd id="check-summary">${escapeHtml(document.summary.check)}</dd>
</dl>
<nav aria-label="Sections"><ul>
<li><a href="#heatmap">Coverage per product</a></li>
<li><a href="#languages">Languages</a></li>
${compare ? '<li><a href="#changes">Since the earlier report</a></li>' : ''}
<li><a href="#findings">Findings</a></li>
<li><a href="#entries">Entries of one product</a></li>
</ul></nav>
</header>
<main id="main">
<section id="heatmap" aria-labelledby="heatmap-h">
<h2 id="heatmap-h">Coverage per product and language</h2>
<p>A cell is the share of the product's texts of base that the language has, itself or through a directory it falls back to (ar for ar-wearable), of those it is asked to translate: the same judgement as check's <code>missing-translation</code>. Texts already written in the language, and types a directory translates nowhere, are not asked. The number after a product is its texts of base.</p>
${legend()}
<div class="scroll" role="region" aria-labelledby="heatmap-h" tabindex="0">
${heatMap(document, compare)}
</div>
</section>
<section id="languages" aria-labelledby="languages-h">
<h2 id="languages-h">Languages across the workspace</h2>
${languageBars(document)}
</section>
${changesSection(compare)}
${findingsSection(document, findings, { model, modules, languagesOf, linkFrom })}
<section id="entries" aria-labelledby="entries-h">
<h2 id="entries-h">Entries of one product</h2>
<noscript><p>The grid of a product's entries needs JavaScript.</p></noscript>
<div id="grid-controls" class="filters" hidden>
<label>Product <select id="grid-product"><option value="">choose a product</option>${data.grid.products
    .map((p, i) => (p.roots.length ? `<option value="${i}">${escapeHtml(p.label)}</option>` : ''))
    .join('')}</select></label>
<label>Search <input id="grid-search" type="search" placeholder="name or text" autocomplete="off"></label>
<label>Show <select id="grid-show"><option value="">every entry</option><option value="M">missing somewhere</option><option value="PE">suspicious somewhere</option></select></label>
<output id="grid-status" aria-live="polite"></output>
</div>
<p class="key" id="grid-key" hidden>✓ translated · ↩ from a fallback directory · ✗ missing · ≡ base already in the language · ∅ type not translated · % placeholders differ · ⌀ empty · blank: no directory</p>
<div id="grid" class="grid" role="region" aria-labelledby="entries-h" tabindex="0" hidden></div>
</section>
</main>
<script type="application/json" id="report-data">${scriptJson(data)}</script>
<script>
${asset('page.js')}
</script>
</body>
</html>
`;
}
