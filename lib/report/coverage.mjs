// Translation coverage of a workspace model. For every resource root, how each of its language
// directories stands towards each text of its base is taken from translationStatus, the judgement that
// the missing-translation rule reports on, so that coverage and check agree by construction; the check
// findings that concern one translation (placeholders, empty values) mark its cell. The counts are then
// added up per product and language (the heat map) and per language over the workspace (each root
// once), and the findings are counted per rule, severity and language.
//
// The document made here is what `tessaly report --format json` prints; the page (html.mjs) is made from
// the same document, plus the texts and findings that only people read.
import path from 'node:path';
import { compareCodePoints } from '../check/model.mjs';
import { MISSING, IN_LANGUAGE, TRANSLATED, TYPE_NOT_TRANSLATED, translationStatus } from '../check/rules.mjs';

// 1: the first shape (README.md and docs/report.md describe it).
export const REPORT_FORMAT_VERSION = 1;

/**
 * One letter per cell of a root's status strings: the entry at that index for that language.
 * A translated cell is one of T, F, P and E.
 */
export const CELL = {
  /** the directory itself has the entry */
  own: 'T',
  /** a directory it falls back to has it (ar for ar-wearable) */
  fallback: 'F',
  /** translated, and placeholder-mismatch reports the translation */
  placeholder: 'P',
  /** translated, and empty-value reports the translation */
  empty: 'E',
  /** neither it nor a fallback has it: missing-translation reports it */
  missing: 'M',
  /** the base text is already written in the directory's language */
  inLanguage: 'L',
  /** the directory translates no entry of the type */
  notAsked: 'N',
};

const TRANSLATED_CELLS = new Set([CELL.own, CELL.fallback, CELL.placeholder, CELL.empty]);

/** Whether a status letter stands for a translation that is there. */
export const isTranslatedCell = (letter) => TRANSLATED_CELLS.has(letter);

/** The findings that mark one translation's cell, by the rule that made them. */
const MARKS = { 'placeholder-mismatch': CELL.placeholder, 'empty-value': CELL.empty };

const positionKey = (fsPath, line, column) => `${fsPath}\u0000${line}:${column}`;

/** Coverage as a share of what is asked: translated / (translated + missing); null when nothing is. */
export function coverageShare({ translated, missing }) {
  return translated + missing === 0 ? null : translated / (translated + missing);
}

function emptyCounts() {
  return { texts: 0, translated: 0, missing: 0, inLanguage: 0, notAsked: 0 };
}

function addCounts(into, from) {
  for (const key of Object.keys(from)) into[key] += from[key];
}

function withShare(counts) {
  return { ...counts, coverage: coverageShare(counts) };
}

/**
 * How every language directory of every root stands towards each text of its base.
 * @param {import('../check/rules.mjs').Context} ctx the rules' context over the model
 * @param {object[]} findings the findings of `check` on the same model
 * @returns {Map<object, { languages: string[], directories: object[], entries: object[], status: string[], translations: (string|null)[][], counts: object[] }>}
 *   by root: the language directory names, the base entries, one status string per language (letters of
 *   CELL, one per entry), the text each translated cell shows, and the counts per language
 */
export function measureRoots(ctx, findings) {
  const marked = new Map();
  const markedFiles = new Set();
  for (const f of findings) {
    const mark = MARKS[f.ruleId];
    if (!mark || f.location.line === null) continue;
    marked.set(positionKey(f.location.fsPath, f.location.line, f.location.column), mark);
    markedFiles.add(f.location.fsPath);
  }
  const markOf = (entry) => {
    if (!markedFiles.has(entry.file.fsPath)) return null;
    const at = ctx.entryLocation(entry, 'value');
    return marked.get(positionKey(at.fsPath, at.line, at.column)) ?? null;
  };
  const measured = new Map();
  for (const root of ctx.model.resourceRoots.values()) {
    let record = null;
    for (const { entry, languages, status } of translationStatus(ctx, root)) {
      if (record === null) {
        record = {
          languages: languages.map((l) => l.directory.name),
          directories: languages.map((l) => l.directory),
          entries: [],
          letters: languages.map(() => []),
          translations: languages.map(() => []),
          counts: languages.map(() => emptyCounts()),
        };
      }
      record.entries.push(entry);
      languages.forEach((l, i) => {
        const counts = record.counts[i];
        counts.texts += 1;
        let letter;
        let shown = null;
        if (status[i] === TRANSLATED) {
          counts.translated += 1;
          const own = ctx.firstEntries(l.directory).get(entry.key);
          const from = own ?? firstOfChain(ctx, l.chain, entry.key);
          letter = own ? markOf(own) ?? CELL.own : CELL.fallback;
          shown = from ? from.text : null;
        } else if (status[i] === MISSING) {
          counts.missing += 1;
          letter = CELL.missing;
        } else if (status[i] === IN_LANGUAGE) {
          counts.inLanguage += 1;
          letter = CELL.inLanguage;
        } else if (status[i] === TYPE_NOT_TRANSLATED) {
          counts.notAsked += 1;
          letter = CELL.notAsked;
        }
        record.letters[i].push(letter);
        record.translations[i].push(shown);
      });
    }
    if (record === null) continue;
    record.status = record.letters.map((letters) => letters.join(''));
    delete record.letters;
    measured.set(root, record);
  }
  return measured;
}

/** The first entry of a key in a fallback chain (any directory of it that has one, in chain order). */
function firstOfChain(ctx, chain, key) {
  for (const directory of chain) {
    const found = ctx.firstEntries(directory).get(key);
    if (found) return found;
  }
  return null;
}

/** The language directory that holds a finding's file, when the finding is in one. */
function findingDirectory(model, finding) {
  const directory = model.elementFiles.get(finding.location.fsPath)?.directory;
  return directory && directory.kind === 'qualifier' && directory.qualifiers.some((q) => q.type === 'LanguageCode') ? directory : null;
}

/** Every module of the model with its project, AppScope after a project's own modules. */
export function modulesOf(model) {
  const modules = [];
  const projects = [...model.projects].sort((a, b) => compareCodePoints(a.fsPath, b.fsPath));
  for (const project of projects) {
    for (const module of project.modules) modules.push({ project, module });
    if (project.appScope) modules.push({ project, module: project.appScope });
  }
  return modules;
}

/**
 * The report document: coverage per product and language, per language over the workspace, the
 * status of every root's texts, the findings counted, and the totals as `scan` and `check` print them.
 * @param {object} model from gatherWorkspace(Async)
 * @param {Map} measured from measureRoots
 * @param {object[]} findings of check on the model
 * @param {{ tool: object, generated: string, totals: object, summary: { scan: string, check: string }, checkTotals: object }} about
 */
export function reportDocument(model, measured, findings, { tool, generated, totals, checkTotals, summary }) {
  const relative = (fsPath) => path.relative(model.root, fsPath) || '.';
  const languageNames = new Set();
  for (const record of measured.values()) for (const name of record.languages) languageNames.add(name);
  const names = [...languageNames].sort(compareCodePoints);

  const languages = new Map(names.map((name) => [name, { name, directories: 0, ...emptyCounts(), extra: 0, placeholder: 0, empty: 0 }]));
  const roots = [];
  for (const [root, record] of measured) {
    record.languages.forEach((name, i) => {
      const total = languages.get(name);
      total.directories += 1;
      addCounts(total, record.counts[i]);
    });
    roots.push({
      path: relative(root.fsPath),
      languages: record.languages,
      entries: record.entries.map((e) => e.key),
      status: Object.fromEntries(record.languages.map((name, i) => [name, record.status[i]])),
    });
  }
  for (const f of findings) {
    const counted = { 'extra-translation': 'extra', 'placeholder-mismatch': 'placeholder', 'empty-value': 'empty' }[f.ruleId];
    if (!counted) continue;
    const directory = findingDirectory(model, f);
    if (directory && languages.has(directory.name)) languages.get(directory.name)[counted] += 1;
  }

  const products = [];
  for (const { project, module } of modulesOf(model)) {
    for (const product of module.products) {
      const cells = {};
      let texts = 0;
      for (const root of product.resourceRoots) {
        const record = measured.get(root);
        if (!record) continue;
        texts += record.entries.length;
        record.languages.forEach((name, i) => {
          cells[name] ??= emptyCounts();
          addCounts(cells[name], record.counts[i]);
        });
      }
      products.push({
        id: `${relative(module.fsPath)}#${product.name}`,
        project: relative(project.fsPath),
        module: module.name,
        modulePath: relative(module.fsPath),
        product: product.name,
        roots: product.resourceRoots.map((r) => relative(r.fsPath)),
        texts,
        cells: Object.fromEntries(names.filter((n) => cells[n]).map((n) => [n, withShare(cells[n])])),
      });
    }
  }

  const byRule = {};
  for (const f of findings) {
    const counts = (byRule[f.ruleId] ??= { errors: 0, warnings: 0, notes: 0 });
    counts[f.severity === 'error' ? 'errors' : f.severity === 'note' ? 'notes' : 'warnings'] += 1;
  }

  return {
    version: REPORT_FORMAT_VERSION,
    tool,
    generated,
    workspace: { path: model.root, uri: model.uri },
    totals: { ...totals, check: checkTotals },
    summary,
    languages: names.map((name) => withShare(languages.get(name))),
    products,
    findings: { byRule },
    roots,
  };
}
