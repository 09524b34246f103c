// Edits of element files that keep each file's own formatting: an entry added, removed, renamed or given
// another value changes only the text at that place, written the way the file writes its other entries
// (indentation, quotation marks, a trailing comma, line breaks; a byte-order mark is never touched, as
// nothing before the root object is changed). No edit serialises a file again.
//
// An edit is { fsPath, start, end, newText } with UTF-16 indexes into the text the edit was made from;
// a new file is { create: fsPath, text }. Entries give their places in code points (model.mjs); the
// indexes are found from them here.
import { CodePoints } from './syntax.mjs';

const indexers = new WeakMap();
/** The code-point indexer of an element file model's content, made once per model. */
export function codePointsOf(file) {
  let found = indexers.get(file);
  if (!found || found.text !== file.content) indexers.set(file, (found = new CodePoints(file.content)));
  return found;
}

// ---- the outline of a JSON or JSON5 text ---------------------------------------------------------------

const SPACE = /\s/;

/**
 * The containers of a JSON or JSON5 text with their places, read in one pass with an explicit stack
 * (deep texts cannot overflow it): a node is { kind: 'object' | 'array' | 'value', start, end, items },
 * where an object's items are { key, keyStart, keyEnd, value, comma } and an array's { value, comma },
 * `comma` the index of the comma after the item or -1. Comments are skipped. Returns the outermost
 * node, or null for a text without one; a text cut short leaves its open containers ending at its end.
 */
export function outline(text) {
  let root = null;
  const stack = [];
  /** The object member whose key was read and whose value is awaited. */
  let member = null;
  const attach = (node) => {
    const top = stack.at(-1);
    if (!top) {
      root ??= node;
      return;
    }
    if (top.kind === 'array') top.items.push({ value: node, comma: -1 });
    else if (member) {
      member.value = node;
      top.items.push(member);
      member = null;
    }
  };
  let i = 0;
  const n = text.length;
  while (i < n) {
    const c = text[i];
    if (SPACE.test(c) || c === '\ufeff') {
      i++;
      continue;
    }
    if (c === '/' && text[i + 1] === '/') {
      const end = text.indexOf('\n', i);
      i = end === -1 ? n : end;
      continue;
    }
    if (c === '/' && text[i + 1] === '*') {
      const end = text.indexOf('*/', i + 2);
      i = end === -1 ? n : end + 2;
      continue;
    }
    const top = stack.at(-1);
    if (c === '{' || c === '[') {
      const node = { kind: c === '{' ? 'object' : 'array', start: i, end: n, items: [] };
      attach(node);
      stack.push(node);
      i++;
      continue;
    }
    if (c === '}' || c === ']') {
      if (top) top.end = i + 1;
      stack.pop();
      member = null;
      i++;
      continue;
    }
    if (c === ',') {
      const last = top?.items.at(-1);
      if (last && last.comma === -1) last.comma = i;
      i++;
      continue;
    }
    if (c === ':') {
      i++;
      continue;
    }
    // A string or a bare word (a JSON5 key, a number, true, false, null).
    let end = i + 1;
    if (c === '"' || c === "'") {
      while (end < n && text[end] !== c) end += text[end] === '\\' ? 2 : 1;
      end = Math.min(end + 1, n);
    } else {
      while (end < n && !/[\s,:\]}/"']/.test(text[end])) end++;
    }
    const token = text.slice(i, end);
    if (top?.kind === 'object' && member === null) {
      const quoted = c === '"' || c === "'";
      member = { key: quoted ? token.slice(1, -1) : token, keyStart: i, keyEnd: end, value: null, comma: -1 };
    } else {
      attach({ kind: 'value', start: i, end, items: [] });
    }
    i = end;
  }
  return root;
}

// ---- places in an element file -------------------------------------------------------------------------

/** The outline of an element file model's content, made once per content. */
const outlines = new WeakMap();
export function outlineOf(file) {
  let found = outlines.get(file);
  if (!found || found.text !== file.content) outlines.set(file, (found = { text: file.content, root: outline(file.content) }));
  return found.root;
}

/** The member of the root object that holds the entries of `type`, or null. */
export function typeMember(root, type) {
  if (root?.kind !== 'object') return null;
  return root.items.find((m) => m.key === type && m.value?.kind === 'array') ?? null;
}

/** The array item whose object holds UTF-16 index `index`, with its array and position, or null. */
export function itemAt(root, index) {
  if (root?.kind !== 'object') return null;
  for (const member of root.items) {
    const array = member.value;
    if (array?.kind !== 'array' || index < array.start || index >= array.end) continue;
    const position = array.items.findIndex((item) => item.value.start <= index && index < item.value.end);
    if (position !== -1) return { member, array, position, item: array.items[position] };
  }
  return null;
}

/** The whitespace at the start of the line that holds `index`. */
function indentAt(text, index) {
  const lineStart = Math.max(text.lastIndexOf('\n', index - 1), text.lastIndexOf('\r', index - 1)) + 1;
  let end = lineStart;
  while (end < text.length && (text[end] === ' ' || text[end] === '\t')) end++;
  return text.slice(lineStart, end);
}

/** The line break the text uses: CRLF when its first line break is one, else LF. */
export function lineBreakOf(text) {
  const at = text.indexOf('\n');
  return at > 0 && text[at - 1] === '\r' ? '\r\n' : '\n';
}

/** The text between two places when it is only white space, else null. */
function spaceBetween(text, from, to) {
  const between = text.slice(from, to);
  return /^\s*$/.test(between) ? between : null;
}

/** A string token in the quotation marks `quote`. */
export function quoted(value, quote = '"') {
  if (quote === '"') return JSON.stringify(value);
  return `'${JSON.stringify(value).slice(1, -1).replace(/\\"/g, '"').replace(/'/g, "\\'")}'`;
}

/** The quotation mark of the first string token of a text (the file's own), or `"`. */
function quoteOf(text, from = 0) {
  const match = /["']/.exec(text.slice(from, from + 4096));
  return match ? match[0] : '"';
}

/**
 * The text of a new entry object { name, value } written as a sibling entry is: a copy of that entry's
 * own text with its name and value put in (so spacing, line breaks and quotation marks are the file's),
 * when the sibling holds a name and a value only; else `{ "name": ..., "value": ... }` on one line.
 * `valueToken` is the value as it is to be written (a string token, or the raw text of another value)
 * whose later lines are indented for a line indented `valueIndent`; `indent` is the new entry's line's.
 */
function entryText(text, siblings, name, valueToken, valueIndent, indent) {
  for (let k = siblings.length - 1; k >= 0; k--) {
    const object = siblings[k].value;
    if (object.kind !== 'object' || object.items.length !== 2) continue;
    const nameMember = object.items.find((m) => m.key === 'name');
    const valueMember = object.items.find((m) => m.key === 'value');
    if (!nameMember?.value || !valueMember?.value) continue;
    const [first, second] = nameMember.value.start < valueMember.value.start ? [nameMember, valueMember] : [valueMember, nameMember];
    const put = (m) =>
      m === nameMember
        ? quoted(name, text[nameMember.value.start])
        : reindent(requoted(valueToken, text[valueMember.value.start]), valueIndent, indentAt(text, object.start));
    return (
      text.slice(object.start, first.value.start) +
      put(first) +
      text.slice(first.value.end, second.value.start) +
      put(second) +
      text.slice(second.value.end, object.end)
    );
  }
  const quote = quoteOf(text);
  return `{ ${quoted('name', quote)}: ${quoted(name, quote)}, ${quoted('value', quote)}: ${reindent(valueToken, valueIndent, indent)} }`;
}

/** A string token (in double quotation marks) in the quotation marks `quote`; any other value as it is. */
function requoted(token, quote) {
  if (quote !== "'" || !token.startsWith('"')) return token;
  try {
    return quoted(JSON.parse(token), quote);
  } catch {
    return token;
  }
}

/** A value's raw text moved from a line indented `from` to one indented `to` (its later lines shifted). */
function reindent(raw, from, to) {
  if (from === to || !raw.includes('\n')) return raw;
  return raw.replace(/(\r?\n)([ \t]*)/g, (whole, lineBreak, space) => lineBreak + (space.startsWith(from) ? to + space.slice(from.length) : space));
}

/** The edit that removes array item `position` of `array` with the separator that goes with it. */
export function removeItem(fsPath, text, array, position) {
  const items = array.items;
  const item = items[position];
  const ownEnd = item.comma === -1 ? item.value.end : item.comma + 1;
  if (items.length === 1) return { fsPath, start: array.start + 1, end: ownEnd, newText: '' };
  if (position < items.length - 1) return { fsPath, start: item.value.start, end: items[position + 1].value.start, newText: '' };
  const previous = items[position - 1];
  // The last item: from the end of the one before (after its comma when the list ends with a comma).
  if (item.comma !== -1) return { fsPath, start: previous.comma + 1, end: item.comma + 1, newText: '' };
  return { fsPath, start: previous.value.end, end: item.value.end, newText: '' };
}

/**
 * The edit that puts `itemText` after the last item of `array`, separated from it as the items before
 * are (the reverse of removeItem on the new last item). `indentUnit` is used for an empty array.
 */
export function appendItem(fsPath, text, array, itemText) {
  const items = array.items;
  const lineBreak = lineBreakOf(text);
  if (items.length === 0) {
    const outer = indentAt(text, array.start);
    const unit = indentUnitOf(text);
    return { fsPath, start: array.start + 1, end: array.end - 1, newText: `${lineBreak}${outer}${unit}${itemText}${lineBreak}${outer}` };
  }
  const last = items.at(-1);
  let separator = null;
  if (items.length >= 2) {
    const before = items.at(-2);
    separator = spaceBetween(text, before.comma + 1, last.value.start);
  }
  if (separator === null) {
    const gap = spaceBetween(text, array.start + 1, items[0].value.start);
    separator = gap !== null && gap.includes('\n') ? lineBreak + indentAt(text, last.value.start) : ' ';
  }
  if (last.comma !== -1) return { fsPath, start: last.comma + 1, end: last.comma + 1, newText: `${separator}${itemText},` };
  return { fsPath, start: last.value.end, end: last.value.end, newText: `,${separator}${itemText}` };
}

/** The indentation step of a text: the first indentation it has, or two spaces. */
export function indentUnitOf(text) {
  const match = /\n([ \t]+)\S/.exec(text);
  return match ? match[1] : '  ';
}

/** The text of a new element file holding one entry, with the line breaks `lineBreak` and indentation step `unit`. */
export function newFileText(type, name, valueToken, { valueIndent = '', lineBreak = '\n', unit = '  ' } = {}) {
  return (
    `{${lineBreak}${unit}${quoted(type)}: [${lineBreak}${unit}${unit}{${lineBreak}` +
    `${unit}${unit}${unit}"name": ${quoted(name)},${lineBreak}${unit}${unit}${unit}"value": ${reindent(valueToken, valueIndent, unit + unit + unit)}${lineBreak}` +
    `${unit}${unit}}${lineBreak}${unit}]${lineBreak}}${lineBreak}`
  );
}

/**
 * The edit that adds an entry of `type` to an element file's text: after the last entry of that type,
 * or as a new member of the root object holding it. Null for a text without a root object.
 */
export function addEntryEdit(fsPath, text, type, name, valueToken, valueIndent = '') {
  const root = outline(text);
  if (root?.kind !== 'object') return null;
  const member = typeMember(root, type);
  if (member) {
    const array = member.value;
    const indent = array.items.length > 0 ? indentAt(text, array.items.at(-1).value.start) : indentAt(text, array.start) + indentUnitOf(text);
    return appendItem(fsPath, text, array, entryText(text, array.items, name, valueToken, valueIndent, indent));
  }
  // No entries of the type yet: a member "type": [ entry ] after the others.
  const lineBreak = lineBreakOf(text);
  const unit = indentUnitOf(text);
  const outer = root.items.length > 0 ? indentAt(text, root.items.at(-1).keyStart) : unit;
  const quote = root.items.length > 0 ? (text[root.items[0].keyStart] === "'" ? "'" : '"') : '"';
  const entry = entryText(text, [], name, valueToken, valueIndent, outer + unit);
  const memberText = `${quoted(type, quote)}: [${lineBreak}${outer}${unit}${entry}${lineBreak}${outer}]`;
  const fake = { items: root.items.map((m) => ({ value: { start: m.keyStart, end: m.value?.end ?? m.keyEnd }, comma: m.comma })), start: root.start, end: root.end };
  if (fake.items.length === 0) {
    return { fsPath, start: root.start + 1, end: root.end - 1, newText: `${lineBreak}${unit}${memberText}${lineBreak}` };
  }
  return appendItem(fsPath, text, fake, memberText);
}

/** The edit that removes an entry (found by its name's place) from its array. */
export function removeEntryEdit(file, entry) {
  const index = codePointsOf(file).index(entry.nameStart);
  const found = itemAt(outlineOf(file), index);
  if (!found) return null;
  return removeItem(file.fsPath, file.content, found.array, found.position);
}

/** The edit that gives an entry's name token another name, its quotation marks kept. */
export function renameEntryEdit(file, entry, name) {
  const at = codePointsOf(file);
  return { fsPath: file.fsPath, start: at.index(entry.nameStart) + 1, end: at.index(entry.nameEnd) - 1, newText: name };
}

/** The edit that writes another string value in place of an entry's value token, in its own quotation marks. */
export function setValueEdit(file, entry, value) {
  const at = codePointsOf(file);
  const start = at.index(entry.valueStart);
  const end = at.index(entry.valueEnd);
  const quote = file.content[start] === "'" ? "'" : '"';
  return { fsPath: file.fsPath, start, end, newText: quoted(value, quote) };
}

/** The raw text of an entry's value token as its file writes it. */
export function valueToken(entry) {
  const at = codePointsOf(entry.file);
  const raw = entry.file.content.slice(at.index(entry.valueStart), at.index(entry.valueEnd));
  // A string token is written in double quotation marks wherever it goes.
  return entry.isString && raw.startsWith("'") ? quoted(entry.text) : raw;
}

/** The indentation of the line an entry's value starts on, for moving a value of several lines. */
export function entryIndent(entry) {
  const at = codePointsOf(entry.file);
  return indentAt(entry.file.content, at.index(entry.nameStart));
}
