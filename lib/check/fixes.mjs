// The fixes of check findings, for the language server's quick fixes and `tessaly check --fix`: each
// fix is a title and the changes it makes, written by element_edits.mjs so that every file keeps its
// own formatting. A fix is `safe` when applying it leaves what devices show as it was (a duplicate that
// says the same removed), gives them what the finding says they should get (the base text where a
// translation is empty, as if it were removed), or makes the build find what was meant (a folder name
// wrong in its letter case only), so that `check --fix` may apply it unasked; the others are offered in
// the editor only.
//
// A change is an edit { fsPath, start, end, newText, text } (UTF-16 indexes into `text`, the text the
// edit was made from), a new file { create: fsPath, text }, or a renamed file or folder { rename, to }.
import path from 'node:path';
import { readRegularFile } from '../read_file.mjs';
import {
  addEntryEdit,
  entryIndent,
  indentUnitOf,
  lineBreakOf,
  newFileText,
  outlineOf,
  quoted,
  removeEntryEdit,
  setValueEdit,
  typeMember,
  valueToken,
} from './element_edits.mjs';

const withText = (edit, text) => (edit ? { ...edit, text } : null);

/**
 * The change that adds an entry to a resource directory: to the element file that holds entries of its
 * type, else to the file named after the type, else to a new file of that name. `value` is { token,
 * indent }: the value as written (a string token or another value's raw text) and the indentation of
 * the line it was written at.
 */
export function addEntryChange(directory, type, name, value, { lineBreak = null } = {}) {
  const holding =
    directory.elementFiles.find((file) => typeMember(outlineOf(file), type)) ??
    directory.elementFiles.find((file) => path.basename(file.fsPath) === `${type}.json`);
  if (holding) {
    return withText(addEntryEdit(holding.fsPath, holding.content, type, name, value.token, value.indent), holding.content);
  }
  const folder = directory.elementDirectory ?? path.join(directory.fsPath, 'element');
  // A new file written as the root's other element files are: their line breaks and indentation.
  const sibling = directory.root?.directories.flatMap((d) => d.elementFiles)[0];
  const style = sibling ? { lineBreak: lineBreakOf(sibling.content), unit: indentUnitOf(sibling.content) } : {};
  return {
    create: path.join(folder, `${type}.json`),
    text: newFileText(type, name, value.token, { valueIndent: value.indent, lineBreak: lineBreak ?? style.lineBreak, unit: style.unit }),
  };
}

const valueOf = (entry) => ({ token: valueToken(entry), indent: entryIndent(entry) });
const directoryLabel = (directory) => directory.name;

/** The base directory of a product's own resources (its first root's), or null. */
export function baseDirectoryOf(product) {
  for (const root of product.resourceRoots ?? []) {
    const base = root.directories.find((d) => d.kind === 'base');
    if (base) return base;
  }
  return null;
}

/** The fixes of one finding, by rule; none when the finding has no safe edit or no subject. */
const FIXES = {
  'missing-translation'({ entry, directories }) {
    // Devices show the base text either way, but a copy would hide the lack of a translation from every
    // later check: offered in the editor, never applied unasked.
    const fixes = directories.map((directory) => ({
      title: `Add ${entry.type} '${entry.name}' to ${directoryLabel(directory)} with the base text`,
      safe: false,
      changes: [addEntryChange(directory, entry.type, entry.name, valueOf(entry))],
    }));
    if (directories.length > 1) {
      fixes.push({
        title: `Add ${entry.type} '${entry.name}' to all ${directories.length} directories with the base text`,
        safe: false,
        changes: fixes.map((f) => f.changes[0]),
      });
    }
    return fixes;
  },
  'extra-translation'({ entry, base }) {
    const fixes = [{ title: `Remove ${entry.type} '${entry.name}' from ${entry.file.directory?.name ?? 'this file'}`, safe: false, changes: [withText(removeEntryEdit(entry.file, entry), entry.file.content)] }];
    if (base) {
      fixes.push({
        title: `Add ${entry.type} '${entry.name}' to ${base.name} with this value`,
        safe: false,
        changes: [addEntryChange(base, entry.type, entry.name, valueOf(entry))],
      });
    }
    return fixes;
  },
  'duplicate-entry'({ entry, earlier }) {
    // Only one of the two is used, and which is not known: removing the later one is safe when both
    // say the same.
    const same = valueToken(entry) === valueToken(earlier);
    return [{ title: `Remove the later definition of ${entry.type} '${entry.name}'`, safe: same, changes: [withText(removeEntryEdit(entry.file, entry), entry.file.content)] }];
  },
  'unknown-reference'({ type, name, products }, { value = '' } = {}) {
    const base = products.map(baseDirectoryOf).find(Boolean);
    if (!base || !/^\w+$/.test(name) || !/^[A-Za-z_]\w*$/.test(type)) return [];
    const owner = base.root.products[0]?.module?.name;
    return [{ title: `Create ${type} '${name}' in ${base.name}${owner ? ` of ${owner}` : ''}`, safe: false, changes: [addEntryChange(base, type, name, { token: quoted(value), indent: '' })] }];
  },
  'invalid-resource-directory'({ folder, suggestion }, _options, finding) {
    if (!suggestion) return [];
    // A name wrong in its letter case only is what the warning is about; the nearest name of a note is a guess.
    return [{ title: `Rename folder '${folder.name}' to '${suggestion}'`, safe: finding.severity !== 'note', changes: [{ rename: folder.fsPath, to: path.join(path.dirname(folder.fsPath), suggestion) }] }];
  },
  'empty-value'({ entry, base }) {
    if (!base || !base.isString || base.value === '' || !entry.isString) return [];
    return [{ title: `Fill ${entry.type} '${entry.name}' with the base text`, safe: true, changes: [withText(setValueEdit(entry.file, entry, base.text), entry.file.content)] }];
  },
};

/** Rules that have fixes. */
export const FIXABLE_RULES = Object.keys(FIXES);

/**
 * The fixes of a finding: [{ title, safe, ruleId, changes }]. `options.value` is the value a created
 * entry gets (unknown-reference; empty by default). Findings of files changed since the check have
 * stale places: a host checks again before it asks.
 */
export function fixesOf(finding, options = {}) {
  const make = FIXES[finding.ruleId];
  if (!make || !finding.subject) return [];
  return make(finding.subject, options, finding)
    .filter((fix) => fix.changes.every(Boolean))
    .map((fix) => ({ ...fix, ruleId: finding.ruleId }));
}

// ---- applying changes ----------------------------------------------------------------------------------

/** Applies edits of one text; they must not overlap (edits at one place apply in the order given). */
export function applyEdits(text, edits) {
  const ordered = edits.map((edit, order) => ({ edit, order })).sort((a, b) => a.edit.start - b.edit.start || a.order - b.order);
  let out = '';
  let at = 0;
  for (const { edit } of ordered) {
    out += text.slice(at, edit.start) + edit.newText;
    at = Math.max(at, edit.end);
  }
  return out + text.slice(at);
}

/** Whether an edit overlaps any of a list (edits that only touch at one point do not). */
function overlaps(edit, list) {
  return list.some((other) => edit.start < other.end && other.start < edit.end);
}

/**
 * Puts fixes together file by file, as far as they do not overlap: a fix whose edits overlap those of a
 * fix taken before it, or that creates or renames what another does, is left out (`skipped`). Returns
 * { files: Map fsPath → { text, edits }, creates: Map fsPath → text, renames: [{ rename, to }], applied,
 * skipped }, `applied` and `skipped` being the fixes.
 */
export function combineFixes(fixes) {
  const files = new Map();
  const creates = new Map();
  const renames = [];
  const applied = [];
  const skipped = [];
  const touched = new Set();
  for (const fix of fixes) {
    const clash = fix.changes.some((change) => {
      if (change.create) return creates.has(change.create) || files.has(change.create);
      if (change.rename) return touched.has(change.rename) || renames.some((r) => r.rename === change.rename || r.to === change.to);
      const file = files.get(change.fsPath);
      return creates.has(change.fsPath) || (file !== undefined && (file.text !== change.text || overlaps(change, file.edits)));
    });
    if (clash) {
      skipped.push(fix);
      continue;
    }
    for (const change of fix.changes) {
      if (change.create) creates.set(change.create, change.text);
      else if (change.rename) renames.push(change);
      else {
        let file = files.get(change.fsPath);
        if (!file) files.set(change.fsPath, (file = { text: change.text, edits: [] }));
        file.edits.push(change);
        touched.add(path.dirname(path.dirname(change.fsPath)));
      }
    }
    applied.push(fix);
  }
  return { files, creates, renames, applied, skipped };
}

/**
 * A unified diff of one file's text before and after (three lines of context), with `label` as both
 * names; `before` null for a new file. Lines are compared whole; their breaks are kept as they are.
 */
export function unifiedDiff(label, before, after) {
  const split = (text) => (text === null || text === '' ? [] : text.match(/[^\n]*\n|[^\n]+$/g));
  const a = split(before);
  const b = split(after);
  // The common start and end, then the middle as one change: fixes change few places per file, and a
  // hunk per changed region is found by comparing the middle line by line from both ends.
  const hunks = [];
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    if (i < a.length && j < b.length && a[i] === b[j]) {
      i++;
      j++;
      continue;
    }
    // A changed region: find the next line pair that agrees again (the nearest, by sum of steps).
    let found = null;
    for (let sum = 1; sum <= a.length - i + b.length - j && !found; sum++) {
      for (let di = 0; di <= sum; di++) {
        const dj = sum - di;
        if (i + di > a.length || j + dj > b.length) continue;
        if ((i + di === a.length && j + dj === b.length) || (i + di < a.length && j + dj < b.length && a[i + di] === b[j + dj])) {
          found = [di, dj];
          break;
        }
      }
    }
    const [di, dj] = found ?? [a.length - i, b.length - j];
    hunks.push({ i, j, removed: a.slice(i, i + di), added: b.slice(j, j + dj) });
    i += di;
    j += dj;
  }
  if (hunks.length === 0) return '';
  const line = (text) => (text.endsWith('\n') ? text : `${text}\n\\ No newline at end of file\n`);
  let out = `--- ${before === null ? '/dev/null' : `a/${label}`}\n+++ b/${label}\n`;
  // Hunks closer than twice the context are shown together.
  const groups = [];
  for (const hunk of hunks) {
    const last = groups.at(-1);
    if (last && hunk.i - (last.at(-1).i + last.at(-1).removed.length) <= 6) last.push(hunk);
    else groups.push([hunk]);
  }
  for (const group of groups) {
    const first = group[0];
    const end = group.at(-1);
    const fromA = Math.max(0, first.i - 3);
    const toA = Math.min(a.length, end.i + end.removed.length + 3);
    const fromB = first.j - (first.i - fromA);
    const toB = end.j + end.added.length + (toA - end.i - end.removed.length);
    out += `@@ -${fromA + (toA > fromA ? 1 : 0)},${toA - fromA} +${fromB + (toB > fromB ? 1 : 0)},${toB - fromB} @@\n`;
    let at = fromA;
    for (const hunk of group) {
      for (; at < hunk.i; at++) out += line(` ${a[at]}`);
      for (const removed of hunk.removed) out += line(`-${removed}`);
      for (const added of hunk.added) out += line(`+${added}`);
      at = hunk.i + hunk.removed.length;
    }
    for (; at < toA; at++) out += line(` ${a[at]}`);
  }
  return out;
}

/**
 * Whether `to` is found only as `rename` itself: a new name that differs from the old one in letter case
 * alone, on a file system that ignores case (Windows), where `to` then names the folder being renamed.
 * Its parent's listing tells: it holds the old name, and no entry spelt as the new one.
 */
function isCaseOnlyRename(fs, rename, to) {
  if (path.dirname(rename) !== path.dirname(to) || path.basename(rename).toLowerCase() !== path.basename(to).toLowerCase()) return false;
  try {
    const names = fs.readdirSync(path.dirname(to));
    return names.includes(path.basename(rename)) && !names.includes(path.basename(to));
  } catch {
    return false;
  }
}

/**
 * Renames a file or folder to a name that differs in letter case alone. A file system that ignores case
 * may take that for no change and keep the old name (Wine's does); then the rename goes by way of a
 * hidden name of its own in the same folder.
 */
function renameCase(fs, rename, to) {
  fs.renameSync(rename, to);
  const folder = path.dirname(to);
  if (!fs.readdirSync(folder).includes(path.basename(rename))) return;
  const step = path.join(folder, `.${path.basename(to)}.renaming-${process.pid}`);
  fs.renameSync(rename, step);
  try {
    fs.renameSync(step, to);
  } catch (error) {
    fs.renameSync(step, rename);
    throw error;
  }
}

/**
 * Writes combined fixes to disk. A file whose text on disk is no longer the text the fixes were made
 * from is not written (`changed` lists it); nor is a new file where one exists now, nor a rename whose
 * target exists (other than as the renamed folder itself, when only the letter case changes on a file
 * system that ignores case). Returns { written, changed, failed: [{ fsPath, error }] }.
 */
export function writeFixes(combined, fs) {
  const written = [];
  const changed = [];
  const failed = [];
  const attempt = (fsPath, fn) => {
    try {
      fn();
      written.push(fsPath);
    } catch (error) {
      failed.push({ fsPath, error: String(error?.message ?? error) });
    }
  };
  for (const [fsPath, { text, edits }] of combined.files) {
    const { bytes } = readRegularFile(fsPath);
    if (!bytes || Buffer.from(bytes).toString('utf8') !== text) {
      changed.push(fsPath);
      continue;
    }
    attempt(fsPath, () => fs.writeFileSync(fsPath, applyEdits(text, edits)));
  }
  for (const [fsPath, text] of combined.creates) {
    if (fs.existsSync(fsPath)) {
      changed.push(fsPath);
      continue;
    }
    attempt(fsPath, () => {
      fs.mkdirSync(path.dirname(fsPath), { recursive: true });
      fs.writeFileSync(fsPath, text, { flag: 'wx' });
    });
  }
  for (const { rename, to } of combined.renames) {
    const caseOnly = isCaseOnlyRename(fs, rename, to);
    if ((fs.existsSync(to) && !caseOnly) || !fs.existsSync(rename)) {
      changed.push(rename);
      continue;
    }
    attempt(rename, () => (caseOnly ? renameCase(fs, rename, to) : fs.renameSync(rename, to)));
  }
  return { written, changed, failed };
}
