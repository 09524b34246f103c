// What the workspace model reads from texts by itself, without the module: the comments of code and
// JSON5 texts (blanked, so that references written inside them are not taken for references), small
// JSON5 files the module has no reader for (a module's oh-package.json5), and the places of the element
// entries whose value is not a string (the module reports string values only).
//
// Every reader here is iterative or bounded in depth, and gives up (null) rather than throw on text it
// cannot read.

/** Nesting deeper than this is not followed by the readers below. */
const MAX_DEPTH = 256;

/**
 * The text with every comment replaced by spaces (line breaks kept), so that indexes into it are those
 * of the original. `code` texts have `//` and `/* *\/` comments and ', " and ` strings (with `${}`
 * inside template strings); JSON5 texts the same without templates.
 */
export function blankComments(text, { code = false } = {}) {
  if (!text.includes('/')) return text;
  let out = null;
  const blank = (from, to) => {
    out ??= text.split('');
    for (let i = from; i < to; i++) if (out[i] !== '\n' && out[i] !== '\r') out[i] = ' ';
  };
  // Template strings hold expressions that hold strings in turn: a stack of the brace depths at which
  // an expression of a template began.
  const templates = [];
  let braces = 0;
  let i = 0;
  const n = text.length;
  const skipString = (quote) => {
    i++;
    while (i < n) {
      const c = text[i];
      if (c === '\\') i += 2;
      else if (c === quote) {
        i++;
        return;
      } else if (quote !== '`' && (c === '\n' || c === '\r')) return;
      else if (quote === '`' && c === '$' && text[i + 1] === '{') {
        templates.push(braces);
        braces++;
        i += 2;
        return;
      } else i++;
    }
  };
  while (i < n) {
    const c = text[i];
    if (c === '/' && text[i + 1] === '/') {
      const start = i;
      while (i < n && text[i] !== '\n' && text[i] !== '\r') i++;
      blank(start, i);
    } else if (c === '/' && text[i + 1] === '*') {
      const start = i;
      const end = text.indexOf('*/', i + 2);
      i = end === -1 ? n : end + 2;
      blank(start, i);
    } else if (c === '"' || c === "'" || (code && c === '`')) {
      skipString(c);
    } else if (code && c === '{') {
      braces++;
      i++;
    } else if (code && c === '}') {
      braces--;
      i++;
      if (templates.length > 0 && templates[templates.length - 1] === braces) {
        // The end of a template's expression: the template string goes on.
        templates.pop();
        i--;
        skipString('`');
      }
    } else i++;
  }
  return out === null ? text : out.join('');
}

// ---- JSON5 tokens --------------------------------------------------------------------------------------

const PUNCTUATION = new Set(['{', '}', '[', ']', ':', ',']);
const SPACE = /[\s\uFEFF]/;
const ESCAPES = { b: '\b', f: '\f', n: '\n', r: '\r', t: '\t', v: '\v', 0: '\0' };

/**
 * The tokens of a JSON5 text: { kind: 'punct'|'string'|'word', text, value, start, end } with UTF-16
 * indexes; null when the text holds something no JSON5 text holds (an unclosed string or comment, a
 * stray character).
 */
function tokenize(text) {
  const tokens = [];
  const n = text.length;
  let i = 0;
  while (i < n) {
    const c = text[i];
    if (SPACE.test(c)) {
      i++;
    } else if (c === '/' && text[i + 1] === '/') {
      while (i < n && text[i] !== '\n' && text[i] !== '\r') i++;
    } else if (c === '/' && text[i + 1] === '*') {
      const end = text.indexOf('*/', i + 2);
      if (end === -1) return null;
      i = end + 2;
    } else if (PUNCTUATION.has(c)) {
      tokens.push({ kind: 'punct', text: c, start: i, end: i + 1 });
      i++;
    } else if (c === '"' || c === "'") {
      const start = i;
      let value = '';
      i++;
      for (;;) {
        if (i >= n) return null;
        const d = text[i];
        if (d === c) break;
        if (d === '\n' || d === '\r') return null;
        if (d === '\\') {
          const e = text[i + 1];
          if (e === 'u') {
            value += String.fromCharCode(Number.parseInt(text.slice(i + 2, i + 6), 16) || 0);
            i += 6;
          } else if (e === 'x') {
            value += String.fromCharCode(Number.parseInt(text.slice(i + 2, i + 4), 16) || 0);
            i += 4;
          } else if (e === '\r' && text[i + 2] === '\n') i += 3;
          else if (e === '\n' || e === '\r' || e === '\u2028' || e === '\u2029') i += 2;
          else {
            value += ESCAPES[e] ?? e ?? '';
            i += 2;
          }
        } else {
          value += d;
          i++;
        }
      }
      i++;
      tokens.push({ kind: 'string', value, start, end: i });
    } else {
      // Numbers, true/false/null, Infinity/NaN and unquoted keys.
      const start = i;
      while (i < n && !SPACE.test(text[i]) && !PUNCTUATION.has(text[i]) && text[i] !== '"' && text[i] !== "'" && text[i] !== '/') i++;
      if (i === start) return null;
      tokens.push({ kind: 'word', text: text.slice(start, i), start, end: i });
    }
  }
  return tokens;
}

/** An unquoted key: an identifier name, its \uXXXX escapes resolved; null when it is none. */
function identifierName(word) {
  const name = word.replace(/\\u([0-9a-fA-F]{4})/g, (_, hex) => String.fromCharCode(Number.parseInt(hex, 16)));
  return /^[\p{ID_Start}$_][\p{ID_Continue}$\u200C\u200D]*$/u.test(name) ? name : null;
}

function wordValue(word) {
  if (word === 'true') return true;
  if (word === 'false') return false;
  if (word === 'null') return null;
  const sign = word[0] === '-' ? -1 : 1;
  const digits = word[0] === '-' || word[0] === '+' ? word.slice(1) : word;
  if (digits === 'Infinity') return sign * Infinity;
  if (digits === 'NaN') return Number.NaN;
  if (/^0x[0-9a-f]+$/i.test(digits)) return sign * Number.parseInt(digits.slice(2), 16);
  // No leading zeros: 010 is no JSON5 number.
  if (/^(?:(?:0|[1-9]\d*)(?:\.\d*)?|\.\d+)(?:e[+-]?\d+)?$/i.test(digits)) return sign * Number(digits);
  // An unquoted key is a word too; as a value it is an error, which the caller sees as undefined.
  return undefined;
}

/**
 * Reads one JSON5 value from tokens[at]: { value, start, end, next } (start and end: UTF-16 indexes of
 * the value's text), with `onMember(path, key, keyToken, member)` called for each member of each object
 * (path: the keys and indexes above it). Null when the tokens are no JSON5 value.
 */
function readValue(tokens, at, onMember = null) {
  // An explicit stack: { container, isArray, path, key, keyToken, start }.
  const stack = [];
  let index = at;
  let result = null;
  const finish = (value, start, end) => {
    const top = stack[stack.length - 1];
    if (!top) {
      result = { value, start, end, next: index };
      return;
    }
    if (top.isArray) {
      const member = { value, start, end };
      onMember?.(top.path, top.container.length, null, member);
      top.container.push(value);
    } else {
      const member = { value, start, end };
      onMember?.(top.path, top.key, top.keyToken, member);
      top.container[top.key] = value;
      top.key = undefined;
    }
  };
  for (;;) {
    const top = stack[stack.length - 1];
    // Inside an object: a key, or the end.
    if (top && !top.isArray && top.key === undefined) {
      let token = tokens[index];
      if (token?.kind === 'punct' && token.text === ',' && top.members > 0) token = tokens[++index];
      if (token?.kind === 'punct' && token.text === '}') {
        index++;
        stack.pop();
        finish(top.container, top.start, token.end);
        if (result) return result;
        continue;
      }
      if (top.members > 0 && tokens[index - 1]?.text !== ',') return null;
      if (!token || (token.kind !== 'string' && token.kind !== 'word')) return null;
      const colon = tokens[index + 1];
      if (colon?.kind !== 'punct' || colon.text !== ':') return null;
      top.key = token.kind === 'string' ? token.value : identifierName(token.text);
      if (top.key === null) return null;
      top.keyToken = token;
      top.members++;
      index += 2;
    } else if (top && top.isArray) {
      let token = tokens[index];
      if (token?.kind === 'punct' && token.text === ',' && top.container.length > 0) token = tokens[++index];
      if (token?.kind === 'punct' && token.text === ']') {
        index++;
        stack.pop();
        finish(top.container, top.start, token.end);
        if (result) return result;
        continue;
      }
      if (top.container.length > 0 && tokens[index - 1]?.text !== ',') return null;
    }
    const token = tokens[index];
    if (!token) return null;
    const path = top ? [...top.path, top.isArray ? top.container.length : top.key] : [];
    if (token.kind === 'punct' && (token.text === '{' || token.text === '[')) {
      if (stack.length >= MAX_DEPTH) return null;
      const isArray = token.text === '[';
      stack.push({ container: isArray ? [] : {}, isArray, path, key: undefined, keyToken: null, members: 0, start: token.start });
      index++;
      continue;
    }
    index++;
    if (token.kind === 'string') finish(token.value, token.start, token.end);
    else if (token.kind === 'word') {
      const value = wordValue(token.text);
      if (value === undefined) return null;
      finish(value, token.start, token.end);
    } else return null;
    if (result) return result;
  }
}

/** The value of a JSON5 text, or undefined when it is not one. */
export function parseJson5(text) {
  const tokens = tokenize(text);
  if (!tokens) return undefined;
  const read = readValue(tokens, 0);
  if (!read || read.next !== tokens.length) return undefined;
  return read.value;
}

// ---- element entries ---------------------------------------------------------------------------------

/** UTF-16 index → code-point offset in one text. */
function codePointCounter(text) {
  if (!/[\uD800-\uDBFF]/.test(text)) return (index) => index;
  const pairs = [];
  for (let i = 0; i < text.length - 1; i++) {
    const unit = text.charCodeAt(i);
    if (unit >= 0xd800 && unit <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) pairs.push(i++);
    }
  }
  return (index) => {
    let low = 0;
    let high = pairs.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (pairs[middle] < index) low = middle + 1;
      else high = middle;
    }
    return index - low;
  };
}

/**
 * Every entry of an element file's text: each element of each array member of the top-level object
 * that is an object with a string "name", whatever its "value" is. Each as { type, name, value, attr,
 * nameStart, nameEnd, valueStart, valueEnd } with code-point offsets of the name's and the value's
 * tokens (the value's whole text for arrays and objects; the name's when there is no value). Null when
 * the text is no JSON5 object.
 */
export function elementEntries(text) {
  const tokens = tokenize(text);
  if (!tokens) return null;
  const found = new Map();
  const read = readValue(tokens, 0, (path, key, keyToken, member) => {
    // path = [type, index]: a member of an entry object.
    if (path.length !== 2 || typeof path[1] !== 'number' || (key !== 'name' && key !== 'value')) return;
    const id = `${path[0]}\0${path[1]}`;
    let entry = found.get(id);
    if (!entry) found.set(id, (entry = { type: path[0], index: path[1] }));
    if (key === 'name' && entry.name === undefined) entry.name = member;
    else if (key === 'value' && entry.value === undefined) entry.value = member;
  });
  if (!read || read.next !== tokens.length || read.value === null || typeof read.value !== 'object' || Array.isArray(read.value)) {
    return null;
  }
  const top = read.value;
  const at = codePointCounter(text);
  const entries = [];
  for (const entry of found.values()) {
    if (typeof entry.name?.value !== 'string') continue;
    const list = top[entry.type];
    const object = Array.isArray(list) ? list[entry.index] : undefined;
    // A later member of the same key replaced this array: its entries are not the file's.
    if (!object || typeof object !== 'object' || object.name !== entry.name.value) continue;
    const value = entry.value ?? entry.name;
    entries.push({
      type: entry.type,
      name: entry.name.value,
      value: object.value,
      attr: object.attr,
      nameStart: at(entry.name.start),
      nameEnd: at(entry.name.end),
      valueStart: at(value.start),
      valueEnd: at(value.end),
    });
  }
  entries.sort((a, b) => a.nameStart - b.nameStart);
  return entries;
}
