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
const ESCAPES = { b: '\b', f: '\f', n: '\n', r: '\r', t: '\t', v: '\v', 0: '\0' };

/** White space as JSON5 has it (ECMAScript's, and the byte order mark). */
function isSpace(code) {
  if (code <= 32) return code === 32 || code === 10 || code === 13 || code === 9 || code === 11 || code === 12;
  return code === 0xa0 || code === 0xfeff || code === 0x2028 || code === 0x2029 || code === 0x1680 || (code >= 0x2000 && code <= 0x200a) || code === 0x202f || code === 0x205f || code === 0x3000;
}

// Character codes the tokenizer tells apart.
const SLASH = 47;
const STAR = 42;
const BACKSLASH = 92;
const QUOTE = 34;
const APOSTROPHE = 39;
const LINE_FEED = 10;
const CARRIAGE_RETURN = 13;
// The marks that end a word (an unquoted key, a number, true/false/null), by character code.
const DELIMITERS = new Uint8Array(128);
for (const c of '{}[]:,"\'/') DELIMITERS[c.charCodeAt(0)] = 1;
const isDelimiter = (code) => code < 128 && DELIMITERS[code] === 1;

/**
 * The end of the string token whose quotation mark is at `start` (the index after its closing mark), or
 * -1 when it is not closed on its line; its escapes are stepped over as readString reads them.
 */
function stringEnd(text, start, quote) {
  const n = text.length;
  let i = start + 1;
  for (;;) {
    if (i >= n) return -1;
    const code = text.charCodeAt(i);
    if (code === quote) return i + 1;
    if (code === LINE_FEED || code === CARRIAGE_RETURN) return -1;
    if (code === BACKSLASH) {
      const e = text.charCodeAt(i + 1);
      if (e === 117) i += 6; // \uXXXX
      else if (e === 120) i += 4; // \xXX
      else if (e === CARRIAGE_RETURN && text.charCodeAt(i + 2) === LINE_FEED) i += 3;
      else i += 2;
    } else i++;
  }
}

/** The value of the string token whose quotation mark is at `start`, from `start + 1` on: [value, end]; null when unclosed. */
function readString(text, start, quote) {
  const n = text.length;
  let i = start + 1;
  for (; i < n; i++) {
    const code = text.charCodeAt(i);
    if (code === quote) return [text.slice(start + 1, i), i + 1];
    if (code === BACKSLASH) break;
    if (code === LINE_FEED || code === CARRIAGE_RETURN) return null;
  }
  let value = text.slice(start + 1, i);
  for (;;) {
    if (i >= n) return null;
    const code = text.charCodeAt(i);
    if (code === quote) return [value, i + 1];
    if (code === LINE_FEED || code === CARRIAGE_RETURN) return null;
    if (code === BACKSLASH) {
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
      value += text[i];
      i++;
    }
  }
}

/**
 * Reads a JSON5 text one token at a time: `next()` reads the next token and gives its kind, one of
 * { } [ ] : , or 's' (a string; `value` is its value) or 'w' (a number, true/false/null, Infinity/NaN,
 * an unquoted key), '' at the end of the text, null where the text holds something no JSON5 text holds
 * (an unclosed string or comment, a stray character). `start` and `end` are UTF-16 indexes of the token.
 * A string's value is made when first asked for: most strings an entry pass meets are only stepped over.
 */
class Lexer {
  #value = undefined;
  constructor(text) {
    this.text = text;
    this.i = 0;
    this.kind = null;
    this.start = 0;
    this.end = 0;
  }

  /** The value of the string token (undefined for other tokens). */
  get value() {
    if (this.#value === undefined && this.kind === 's') {
      const { text, start, end } = this;
      const inner = text.slice(start + 1, end - 1);
      this.#value = inner.includes('\\') ? readString(text, start, text.charCodeAt(start))[0] : inner;
    }
    return this.#value;
  }

  /**
   * The string token's value; when it is one of `words` (the member names an entry pass looks for), that
   * word itself, without a copy of it made.
   */
  valueAmong(words) {
    const { text, start, end } = this;
    for (const word of words) if (end - start === word.length + 2 && text.startsWith(word, start + 1)) return word;
    return this.value;
  }

  next() {
    const { text } = this;
    const n = text.length;
    let i = this.i;
    this.#value = undefined;
    for (;;) {
      if (i >= n) {
        this.i = i;
        this.start = this.end = i;
        return (this.kind = '');
      }
      const code = text.charCodeAt(i);
      if (isSpace(code)) {
        i++;
      } else if (code === SLASH && text.charCodeAt(i + 1) === SLASH) {
        while (i < n && text.charCodeAt(i) !== LINE_FEED && text.charCodeAt(i) !== CARRIAGE_RETURN) i++;
      } else if (code === SLASH && text.charCodeAt(i + 1) === STAR) {
        const end = text.indexOf('*/', i + 2);
        if (end === -1) return (this.kind = null);
        i = end + 2;
      } else if (code === QUOTE || code === APOSTROPHE) {
        const end = stringEnd(text, i, code);
        if (end === -1) return (this.kind = null);
        this.start = i;
        this.end = this.i = end;
        return (this.kind = 's');
      } else if (isDelimiter(code)) {
        if (code === SLASH) return (this.kind = null);
        this.start = i;
        this.end = this.i = i + 1;
        return (this.kind = text[i]);
      } else {
        const start = i;
        while (i < n && !isSpace(text.charCodeAt(i)) && !isDelimiter(text.charCodeAt(i))) i++;
        this.start = start;
        this.end = this.i = i;
        return (this.kind = 'w');
      }
    }
  }
}

/** The tokens of a JSON5 text as { kind: 'punct'|'string'|'word', text, value, start, end }; null as Lexer says. */
function tokenize(text) {
  const lexer = new Lexer(text);
  const tokens = [];
  for (let kind = lexer.next(); kind !== ''; kind = lexer.next()) {
    if (kind === null) return null;
    const { start, end } = lexer;
    if (kind === 's') tokens.push({ kind: 'string', value: lexer.value, start, end });
    else if (kind === 'w') tokens.push({ kind: 'word', text: text.slice(start, end), start, end });
    else tokens.push({ kind: 'punct', text: kind, start, end });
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
 * the value's text). Null when the tokens are no JSON5 value.
 */
function readValue(tokens, at) {
  // An explicit stack: { container, isArray, key, members, start }.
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
      top.container.push(value);
    } else {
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
    if (token.kind === 'punct' && (token.text === '{' || token.text === '[')) {
      if (stack.length >= MAX_DEPTH) return null;
      const isArray = token.text === '[';
      stack.push({ container: isArray ? [] : {}, isArray, key: undefined, members: 0, start: token.start });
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

/**
 * Code-point offsets and UTF-16 indexes of one text, each way by a binary search over the text's
 * surrogate pairs (found when first needed; none for most texts). A surrogate that is not part of a
 * pair counts as one code point.
 */
export class CodePoints {
  #pairs = null;

  constructor(text) {
    this.text = text;
  }

  /** UTF-16 index of the high surrogate of every surrogate pair, ascending. */
  get pairs() {
    if (this.#pairs === null) {
      this.#pairs = [];
      const lead = /[\uD800-\uDBFF](?=[\uDC00-\uDFFF])/g;
      for (let match = lead.exec(this.text); match !== null; match = lead.exec(this.text)) this.#pairs.push(match.index);
    }
    return this.#pairs;
  }

  /** The code-point offset of a UTF-16 index. */
  codePoint(index) {
    const pairs = this.pairs;
    let low = 0;
    let high = pairs.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (pairs[middle] < index) low = middle + 1;
      else high = middle;
    }
    return index - low;
  }

  /** The UTF-16 index of a code-point offset; offsets past the end give the text's length. */
  index(offset) {
    if (offset < 0) return 0;
    // The k-th pair starts at code point pairs[k] - k; every pair before the offset adds one unit.
    const pairs = this.pairs;
    let low = 0;
    let high = pairs.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (pairs[middle] - middle < offset) low = middle + 1;
      else high = middle;
    }
    return Math.min(offset + low, this.text.length);
  }
}

/**
 * The members of the object (`keyed`) or the elements of the array whose "{" or "[" is the lexer's
 * token: for each, `onItem(key)` is called (key undefined for an element) with the lexer at the first
 * token of the value and must read the value, leaving the lexer at the token after it. Ends with the
 * lexer after the closing mark; false when the text is no JSON5 object or array there. Keys that are
 * one of `names` are given as those very strings.
 */
function readItems(lexer, keyed, onItem, names = []) {
  const close = keyed ? '}' : ']';
  let kind = lexer.next();
  for (;;) {
    if (kind === close) {
      lexer.next();
      return true;
    }
    let key;
    if (keyed) {
      if (kind !== 's' && kind !== 'w') return false;
      key = kind === 's' ? lexer.valueAmong(names) : identifierName(lexer.text.slice(lexer.start, lexer.end));
      if (key === null || lexer.next() !== ':') return false;
      lexer.next();
    }
    if (!onItem(key)) return false;
    kind = lexer.kind;
    if (kind === ',') kind = lexer.next();
    else if (kind !== close) return false;
  }
}

/** Reads past one value from the lexer's token; its end (a UTF-16 index), or -1 when it is none. */
function skipValue(lexer) {
  let kind = lexer.kind;
  if (kind === 's' || kind === 'w') {
    if (kind === 'w' && wordValue(lexer.text.slice(lexer.start, lexer.end)) === undefined) return -1;
    const end = lexer.end;
    lexer.next();
    return end;
  }
  if (kind !== '{' && kind !== '[') return -1;
  // Nested values are only counted through: what they hold is not needed.
  let depth = 0;
  for (;;) {
    if (kind === '{' || kind === '[') depth++;
    else if (kind === '}' || kind === ']') depth--;
    else if (kind === null || kind === '') return -1;
    if (depth === 0) {
      const end = lexer.end;
      lexer.next();
      return end;
    }
    kind = lexer.next();
  }
}

/** The members of an entry that the entry pass reads. */
const ENTRY_MEMBERS = ['name', 'value'];

/**
 * Every entry of an element file's text: each element of each array member of the top-level object
 * that is an object with a string "name", whatever its "value" is. Each as { type, name, value,
 * nameStart, nameEnd, valueStart, valueEnd } with code-point offsets of the name's and the value's
 * tokens (the value's whole text for arrays and objects; the name's when there is no value); `value` is
 * the value of a string and undefined for any other. Read in one pass, without making the values. Null
 * when the text is no JSON5 object of that shape. `strings: false` leaves out the entries whose value is
 * a string (those the module reports).
 */
export function elementEntries(text, { strings = true } = {}) {
  const lexer = new Lexer(text);
  const points = new CodePoints(text);
  const at = (index) => points.codePoint(index);
  const entries = [];
  // The entry being read: its type, and what its "name" and "value" members were (start -1: none yet).
  let type;
  let name;
  let nameStart;
  let nameEnd;
  let value;
  let valueString;
  let valueStart;
  let valueEnd;
  const member = (key) => {
    const start = lexer.start;
    const string = lexer.kind === 's';
    const isName = key === 'name' && nameStart === -1 && string;
    const isValue = !isName && key === 'value' && valueStart === -1;
    const text = string && (isName || (isValue && strings)) ? lexer.value : undefined;
    const end = skipValue(lexer);
    if (end === -1) return false;
    if (isName) {
      name = text;
      nameStart = start;
      nameEnd = end;
    } else if (isValue) {
      value = text;
      valueString = string;
      valueStart = start;
      valueEnd = end;
    }
    return true;
  };
  const element = () => {
    if (lexer.kind !== '{') return skipValue(lexer) !== -1;
    nameStart = valueStart = -1;
    value = undefined;
    valueString = false;
    const ok = readItems(lexer, true, member, ENTRY_MEMBERS);
    if (ok && nameStart !== -1 && (strings || !valueString)) {
      const placed = valueStart !== -1;
      entries.push({
        type,
        name,
        value,
        nameStart: at(nameStart),
        nameEnd: at(nameEnd),
        valueStart: at(placed ? valueStart : nameStart),
        valueEnd: at(placed ? valueEnd : nameEnd),
      });
    }
    return ok;
  };
  if (lexer.next() !== '{') return null;
  const read = readItems(lexer, true, (key) => {
    if (lexer.kind !== '[') return skipValue(lexer) !== -1;
    type = key;
    return readItems(lexer, false, element);
  });
  if (!read || lexer.kind !== '') return null;
  return entries;
}
