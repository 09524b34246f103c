// What changed since an earlier report: for every cell of the heat map its coverage before and after,
// and for every language the translations that appeared and went (an entry of a root's base that the
// language had or lacked then and lacks or has now), with the texts of base that came and went.
import { REPORT_FORMAT_VERSION, isTranslatedCell } from './coverage.mjs';

/** Reads the document of an earlier `tessaly report --format json`; throws an Error that says what is wrong. */
export function readEarlierReport(text, name) {
  let document;
  try {
    document = JSON.parse(text);
  } catch (error) {
    throw new Error(`${name} is not JSON: ${error.message}`);
  }
  if (document === null || typeof document !== 'object' || !Array.isArray(document.products) || !Array.isArray(document.roots)) {
    throw new Error(`${name} is not a report of tessaly report --format json`);
  }
  if (document.version !== REPORT_FORMAT_VERSION) {
    throw new Error(`${name} is a report of version ${document.version}; this tool compares with version ${REPORT_FORMAT_VERSION}`);
  }
  return document;
}

/** The translated entries of each language of a report, as `root\0entry` keys, and the texts of base. */
function translatedSets(document) {
  const translated = new Map();
  const texts = new Map();
  for (const root of document.roots) {
    for (const [language, status] of Object.entries(root.status)) {
      let set = translated.get(language);
      if (!set) translated.set(language, (set = new Set()));
      let all = texts.get(language);
      if (!all) texts.set(language, (all = new Set()));
      root.entries.forEach((key, i) => {
        const id = `${root.path}\u0000${key}`;
        all.add(id);
        if (isTranslatedCell(status[i])) set.add(id);
      });
    }
  }
  return { translated, texts };
}

const unpack = (id) => {
  const at = id.indexOf('\u0000');
  return { root: id.slice(0, at), entry: id.slice(at + 1) };
};

const minus = (a = new Set(), b = new Set()) => [...a].filter((x) => !b.has(x)).sort().map(unpack);

/**
 * The changes from `before` to `after` (two report documents).
 * @returns {{ against: object, languages: object[], cells: object[] }} languages by name, each with the
 *   translations added and removed and the texts of base added and removed (counts and lists); cells
 *   whose coverage changed, each with before and after (null: no cell, or nothing asked) and the change
 */
export function compareReports(before, after) {
  const old = translatedSets(before);
  const now = translatedSets(after);
  const names = [...new Set([...old.texts.keys(), ...now.texts.keys()])].sort();
  const languages = names.map((name) => {
    const added = minus(now.translated.get(name), old.translated.get(name));
    const removed = minus(old.translated.get(name), now.translated.get(name));
    const textsAdded = minus(now.texts.get(name), old.texts.get(name));
    const textsRemoved = minus(old.texts.get(name), now.texts.get(name));
    return {
      name,
      translationsAdded: added.length,
      translationsRemoved: removed.length,
      textsAdded: textsAdded.length,
      textsRemoved: textsRemoved.length,
      added,
      removed,
      addedTexts: textsAdded,
      removedTexts: textsRemoved,
    };
  });
  const cellsOf = (document) => new Map(document.products.map((p) => [p.id, p.cells]));
  const oldCells = cellsOf(before);
  const newCells = cellsOf(after);
  const cells = [];
  const ids = [...new Set([...after.products.map((p) => p.id), ...before.products.map((p) => p.id)])];
  for (const id of ids) {
    const a = oldCells.get(id) ?? {};
    const b = newCells.get(id) ?? {};
    for (const language of [...new Set([...Object.keys(b), ...Object.keys(a)])].sort()) {
      const was = a[language]?.coverage ?? null;
      const is = b[language]?.coverage ?? null;
      if (was === is) continue;
      cells.push({ product: id, language, before: was, after: is, change: was === null || is === null ? null : is - was });
    }
  }
  return { against: { generated: before.generated ?? null, tool: before.tool ?? null }, languages, cells };
}
