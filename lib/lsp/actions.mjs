// Code actions: the fixes of the findings under the cursor (fixes.mjs, the edits `check --fix` makes
// too), and the extraction of a string literal in code into a new base string entry.
import { addEntryChange, baseDirectoryOf, fixesOf } from '../check/fixes.mjs';
import { quoted } from '../check/element_edits.mjs';

/** Whether two protocol ranges share a position (a range that only touches the other counts). */
function touches(a, b) {
  const before = (p, q) => p.line < q.line || (p.line === q.line && p.character < q.character);
  return !before(a.end, b.start) && !before(b.end, a.start);
}

/** The fixes of the findings of a file whose diagnostics touch `range`: [{ fix, diagnostic }]. */
export function findingFixes(engine, fsPath, range) {
  const workspace = engine.workspaceOf(fsPath);
  const found = [];
  for (const finding of workspace?.findings.get(fsPath) ?? []) {
    const diagnostic = engine.diagnostic(finding);
    if (!touches(diagnostic.range, range)) continue;
    for (const fix of fixesOf(finding)) found.push({ fix, diagnostic });
  }
  return found;
}

// A string literal of code: quotation marks, then characters other than the mark, a backslash or a
// line break, or escapes. Template literals with substitutions are left alone.
const LITERAL = /(['"`])((?:(?!\1)[^\\\r\n]|\\.)*)\1/g;
// A code reference written as a string, with what is written around it: `$r('app.string.x')`.
const WRITTEN_REFERENCE = /(\$\w*\(\s*)?(['"`])app\.\w+\.\w+\2(\s*\))?/;

/** The string literal of a line that holds the cursor (UTF-16 column), or null. */
function literalAt(lineText, column) {
  for (const match of lineText.matchAll(LITERAL)) {
    if (match.index <= column && column <= match.index + match[0].length) {
      if (match[1] === '`' && match[2].includes('${')) return null;
      return { start: match.index, end: match.index + match[0].length, quote: match[1], raw: match[2] };
    }
  }
  return null;
}

/** The text a literal stands for (its escapes read), or null when it cannot be read. */
function literalText({ quote, raw }) {
  try {
    return JSON.parse(`"${(quote === '"' ? raw : raw.replace(/\\(['`])/g, '$1').replace(/"/g, '\\"'))}"`);
  } catch {
    return null;
  }
}

/** A name for a text: its words in lower case joined by underscores, made unique with a number. */
export function proposeName(text, taken) {
  const words = text.normalize('NFKD').replace(/[\u0300-\u036f]/g, '').toLowerCase().match(/[a-z0-9]+/g) ?? [];
  let base = words.join('_').slice(0, 32).replace(/_+$/, '') || 'text';
  if (/^\d/.test(base)) base = `text_${base}`;
  let name = base;
  for (let n = 2; taken(name); n++) name = `${base}_${n}`;
  return name;
}

/**
 * The extraction of the string literal at a position of a code file into a new string entry of the
 * product's base directory: { title, name, changes }, or null. The literal becomes a reference written
 * as the file's other written references are (`$r('app.string.name')`), else `'app.string.name'`.
 */
export function extraction(engine, here) {
  if (here.json) return null;
  const { lines, text, index, workspace } = here;
  const products = here.products.filter((p) => p.sourceDirectories.length > 0);
  const base = products.map(baseDirectoryOf).find(Boolean);
  if (!base) return null;
  const line = lines.lineOf(index);
  const lineStart = lines.lineStarts[line];
  const literal = literalAt(text.slice(lineStart, lines.lineEnd(line)), index - lineStart);
  if (!literal) return null;
  const value = literalText(literal);
  if (value === null || value.trim() === '' || /^app\.\w+\.\w+$/.test(value)) return null;
  const name = proposeName(value, (candidate) => products.some((p) => workspace.definitionsOf(p).byKey.has(`string:${candidate}`)));
  const written = WRITTEN_REFERENCE.exec(text);
  const quote = written ? written[2] : literal.quote;
  const reference = `${written?.[1] ?? ''}${quote}app.string.${name}${quote}${written?.[1] ? (written[3] ?? ')') : ''}`;
  return {
    title: `Extract to string entry '${name}'`,
    name,
    changes: [
      { fsPath: here.fsPath, start: lineStart + literal.start, end: lineStart + literal.end, newText: reference, text },
      addEntryChange(base, 'string', name, { token: quoted(value), indent: '' }),
    ],
  };
}
