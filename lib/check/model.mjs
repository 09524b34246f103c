// The workspace model that `scan`, `refs`, `check` and the language server share: projects with the
// modules their "modules" list names (modules without "targets" as well, with the default target),
// each product with its source folders, its own resource roots and the roots it sees as the build
// merges them (its own, for a test source set the module's main root, those of the modules it depends
// on, then the project's AppScope resources); the resource directories of every root with their
// element files and file resources (media, profile, ...); every element file once with all its entries,
// whatever their values; and every source file once with the references written in it outside
// comments.
//
// Everything is read through the module's own classes; string entries come from ElementJsonFileReference
// and the entries whose value is no string from a JSON pass over the text the module read (syntax.mjs).
// The pieces can be made again one at a time (`readElementFile`, `readSourceFile`, `gatherResourceRoot`,
// the reloads), so that a long-running host can refresh a file or a root; `linkViews` then puts together
// again what each product sees.
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { LineIndex } from '../cli/positions.mjs';
import { isDirectory, listFolder, readRegularFile, readTextFile } from '../read_file.mjs';
import { blankComments, CodePoints, elementEntries, parseJson5 } from './syntax.mjs';

/** Folders that no walk of ours enters: dependencies and hidden folders. */
export function isPrunedName(name) {
  return name === 'node_modules' || name === 'oh_modules' || name.startsWith('.');
}

/** Compares texts by code point (the byte order of their UTF-8 forms), unlike `<` on UTF-16 units. */
export function compareCodePoints(a, b) {
  return Buffer.compare(Buffer.from(a, 'utf8'), Buffer.from(b, 'utf8'));
}

const FIXED_DIRECTORIES = new Set(['base', 'rawfile', 'resfile']);

/** The target a module without "targets" is built with. */
export const DEFAULT_TARGET = 'default';

/** Lines and columns of "at line L, column C" at the end of a reader message. */
const AT_POSITION = /^(.*?)(?: at line (\d+), column (\d+))?$/s;

/** A value that is an object and not an array or null. */
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

/** How an entry's value reads for people: the text itself, numbers as written, lists joined. */
export function describeValue(value) {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  if (Array.isArray(value)) {
    return value
      .map((item) => {
        if (isObject(item) && 'quantity' in item) return `${item.quantity}: ${describeValue(item.value)}`;
        if (isObject(item) && 'value' in item && !('name' in item)) return describeValue(item.value);
        if (isObject(item) && 'name' in item) return `${item.name}: ${describeValue(item.value)}`;
        return describeValue(item);
      })
      .join(' · ');
  }
  if (value === undefined) return '';
  return JSON.stringify(value) ?? '';
}

/** The texts inside a value, each once, in order (the strings of a plural, a string array, a theme). */
export function textsOf(value, out = []) {
  if (typeof value === 'string') out.push(value);
  else if (Array.isArray(value)) for (const item of value) textsOf(isObject(item) && 'value' in item ? item.value : item, out);
  else if (isObject(value)) for (const item of Object.values(value)) textsOf(item, out);
  return out;
}

// The type of the entry whose key was made last, and its "<type>:".
let lastType = null;
let lastPrefix = '';

/**
 * One entry of an element file: type, name and value (a string, or for other entries the value as JSON
 * gives it), `text` as people read it, `attr` when the entry has one, and the code-point positions of
 * its name and value tokens. An entry read from a reference asks the reference for each of these when it
 * is first needed (a scan that only counts entries makes none of their strings).
 */
export class Entry {
  #type;
  #name;
  #value;
  #key;
  constructor(file, { reference = null, type, name, value, attr, positions = null }) {
    this.file = file;
    this.reference = reference;
    this.#type = type;
    this.#name = name;
    this.#value = value;
    this.attr = attr;
    this.positions = positions;
  }

  static fromReference(reference, file) {
    return new Entry(file, { reference });
  }

  get type() {
    return (this.#type ??= this.reference.getElementType());
  }

  get name() {
    return (this.#name ??= this.reference.getNameText());
  }

  /** The value; an entry read from a reference asks it each time (the rules ask for few values twice). */
  get value() {
    return this.#value === undefined && this.reference ? this.reference.getValueText() : this.#value;
  }

  /** `<type>:<name>`: what a lookup finds the entry by. */
  get key() {
    if (this.#key === undefined) {
      const { type } = this;
      // The entries of a file share their type: its "<type>:" is made once for a run of them.
      if (type !== lastType) {
        lastType = type;
        lastPrefix = `${type}:`;
      }
      this.#key = lastPrefix + this.name;
    }
    return this.#key;
  }

  /** Whether the value is a string: always for an entry read from a reference (the module reads string values). */
  get isString() {
    return this.reference ? true : typeof this.#value === 'string';
  }

  /** The value as people read it: a string with its escapes resolved (`Café` for `Caf\u00e9`). */
  get text() {
    if (typeof this.value === 'string' && this.value.includes('\\')) {
      try {
        return JSON.parse(`"${this.value}"`);
      } catch {
        return this.value;
      }
    }
    return describeValue(this.value);
  }

  get translatable() {
    const flag = isObject(this.attr) ? this.attr.translatable : undefined;
    return flag !== false && flag !== 'false';
  }

  /**
   * The places of the tokens of an entry without a reference: given, or those the file's JSON pass
   * finds. (An entry read from a reference asks it each time: it keeps them anyway.)
   */
  #place() {
    this.positions ??= this.file.placeOthers?.(this) ?? { nameStart: 0, nameEnd: 0, valueStart: 0, valueEnd: 0 };
    return this.positions;
  }

  get nameStart() {
    return this.reference ? this.reference.getNameStart() : this.#place().nameStart;
  }

  get nameEnd() {
    return this.reference ? this.reference.getNameEnd() : this.#place().nameEnd;
  }

  get valueStart() {
    return this.reference ? this.reference.getValueStart() : this.#place().valueStart;
  }

  get valueEnd() {
    return this.reference ? this.reference.getValueEnd() : this.#place().valueEnd;
  }

  get ets() {
    return `app.${this.type}.${this.name}`;
  }

  get json() {
    return `$${this.type}:${this.name}`;
  }
}

// The readings below are generators: each yields the module call it needs as [Class, name, argument] and
// is given the result back. runSync answers with the call itself, runAsync with its asynchronous twin
// (the name with "Async"), so one reading serves a host that reads synchronously and one that must not
// block. A step [ALL, calls] asks for several calls at once and is given their results in order; the
// asynchronous runner starts them together, so that the module's thread pool works on them in parallel.
const ALL = Symbol('all');

function runSync(steps) {
  let step = steps.next();
  while (!step.done) {
    const [Class, name, argument] = step.value;
    const result = Class === ALL ? name.map(([C, n, a]) => C[n](a)) : Class[name](argument);
    step = steps.next(result);
  }
  return step.value;
}

async function runAsync(steps) {
  let step = steps.next();
  while (!step.done) {
    const [Class, name, argument] = step.value;
    const result = await (Class === ALL ? Promise.all(name.map(([C, n, a]) => C[`${n}Async`](a))) : Class[`${name}Async`](argument));
    step = steps.next(result);
  }
  return step.value;
}

// ---- element files -------------------------------------------------------------------------------------

/**
 * One element file, read through `ElementJsonFile` and `ElementJsonFileReference`.
 * @param {object} file an ElementJsonFile instance
 * @param {object} directory the resource directory model it belongs to (or null)
 */
export function readElementFile(tessaly, file, directory = null) {
  const model = elementFileModel(file, directory);
  setEntries(model, tessaly.ElementJsonFileReference.findAll(file));
  return model;
}

/**
 * An element file model of a text the editor holds, with `entries` the plain entries the module found
 * in that text (each { type, name, value, nameStart, ... }).
 */
export function textElementFile(handle, directory, fsPath, content, found) {
  const model = newElementFile(handle, directory, fsPath, handle.getUri().toString(), content, {
    error: () => (parseElementText(content) === undefined ? textParseFailure(content, model) : null),
    value: () => {
      const parsed = parseElementText(content);
      return { parsed, valid: parsed !== undefined };
    },
  });
  const plain = found.map(
    (e) =>
      new Entry(model, {
        type: e.type,
        name: e.name,
        value: e.value,
        positions: { nameStart: e.nameStart, nameEnd: e.nameEnd, valueStart: e.valueStart, valueEnd: e.valueEnd },
      }),
  );
  completeEntries(model, plain);
  model.entries = model.completed;
  return model;
}

/**
 * A file model, with `parsed`, the text's value (undefined when it has none), and `error`, why it is no
 * valid element file (null when it is). `read.error()` gives the error; `read.value(error)` gives
 * { parsed, valid }, the value and whether reading it showed the text valid (`error()` gives the error
 * where the value depends on it). Neither runs before it is asked for, since a scan that only counts
 * entries needs neither for most files. The error is kept; the value is made again each time it is
 * asked for (the entries ask once), so that the model does not hold every file a second time.
 */
function newElementFile(handle, directory, fsPath, uri, content, read) {
  let lines = null;
  let error;
  const knownError = () => (error === undefined ? (error = read.error()) : error);
  const model = {
    handle,
    fsPath,
    uri,
    directory,
    content,
    entries: [],
    /** 1-based line and column of a code-point offset into the content. */
    locate(offset) {
      lines ??= new LineIndex(content);
      return lines.locate(Math.max(0, Math.min(offset, lines.length)));
    },
  };
  Object.defineProperty(model, 'parsed', {
    get() {
      const { parsed, valid } = read.value(knownError);
      if (valid && error === undefined) error = null;
      return parsed;
    },
    enumerable: true,
  });
  Object.defineProperty(model, 'error', { get: knownError, enumerable: true });
  return model;
}

/** Where a text that is neither JSON nor JSON5 goes wrong, as far as the engine's JSON reader tells. */
function textParseFailure(content, model) {
  if (content.trim() === '') return { message: 'is empty; an element file holds one JSON object', line: null, column: null };
  try {
    JSON.parse(content);
  } catch (error) {
    const message = String(error?.message ?? error);
    const at = /at position (\d+)/.exec(message);
    const where = at ? model.locate([...content.slice(0, Number(at[1]))].length) : null;
    const text = message.replace(/ in JSON at position \d+.*$/s, '').replace(/^Unexpected token .*?, /, '');
    return { message: text, line: where?.line ?? null, column: where?.column ?? null };
  }
  return { message: 'is not valid JSON', line: null, column: null };
}

/** The value of an element file's text: JSON.parse for plain JSON (most files), else our JSON5 reader. */
function parseElementText(content) {
  try {
    return JSON.parse(content);
  } catch {
    return parseJson5(content);
  }
}

/** The model of an element file without its entries. */
function elementFileModel(file, directory) {
  const uri = file.getUri();
  const content = file.getContent();
  return newElementFile(file, directory, uri.fsPath, uri.toString(), content, {
    error: () => {
      try {
        JSON.parse(content);
        return null;
      } catch {
        // Not plain JSON: the module's own reader says whether it is valid after all (comments, trailing
        // commas), and where it is not.
      }
      try {
        file.parse();
        return null;
      } catch (thrown) {
        return describeParseFailure(String(thrown?.message ?? thrown), uri.fsPath, content);
      }
    },
    value: (knownError) => {
      try {
        return { parsed: JSON.parse(content), valid: true };
      } catch {
        return { parsed: knownError() === null ? parseJson5(content) : undefined, valid: null };
      }
    },
  });
}

/**
 * Whether a text has a "value" member that is no string, or an "attr" member anywhere: only then does
 * the parsed value add anything to the string entries the module finds. (indexOf runs far faster over a
 * large text than a regular expression that tries each position.)
 */
function moreThanStrings(text) {
  if (text.includes('attr')) return true;
  const space = (code) => code === 32 || code === 10 || code === 13 || code === 9;
  for (let at = text.indexOf('value'); at !== -1; at = text.indexOf('value', at + 5)) {
    let i = at + 5;
    let code = text.charCodeAt(i);
    if (code === 34 || code === 39) code = text.charCodeAt(++i);
    while (space(code)) code = text.charCodeAt(++i);
    if (code !== 58) continue;
    code = text.charCodeAt(++i);
    while (space(code)) code = text.charCodeAt(++i);
    if (code !== 34 && code !== 39) return true;
  }
  return false;
}

/** Puts the entries the module found (string values) and the others the text holds into a file model. */
function setEntries(model, references) {
  // Made when first asked for: a scan that counts the entries of files with string values only makes
  // none of them.
  let entries = null;
  Object.defineProperty(model, 'entries', {
    get() {
      if (entries === null) {
        completeEntries(model, references.map((reference) => Entry.fromReference(reference, model)));
        entries = model.completed;
      }
      return entries;
    },
    set(value) {
      entries = value;
    },
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(model, 'entryCount', {
    get() {
      return entries !== null || moreThanStrings(model.content) ? this.entries.length : references.length;
    },
    configurable: true,
  });
}

/**
 * Completes the string entries the module found with what the parsed text adds: the `attr` of each
 * entry, and the entries whose value is not a string, with their positions from a JSON pass over the
 * text (only for files that have such entries).
 */
function completeEntries(model, stringEntries) {
  if (!moreThanStrings(model.content)) {
    model.completed = stringEntries;
    return;
  }
  const top = model.parsed;
  if (!isObject(top)) {
    model.completed = stringEntries;
    return;
  }
  // Most files hold string entries only, without "attr": nothing to add to what the module found.
  let others = 0;
  let attrs = 0;
  for (const type in top) {
    const list = top[type];
    if (!Array.isArray(list)) continue;
    for (const object of list) {
      if (!isObject(object) || typeof object.name !== 'string') continue;
      if (typeof object.value !== 'string') others++;
      if (object.attr !== undefined) attrs++;
    }
  }
  if (others === 0 && attrs === 0) {
    model.completed = stringEntries;
    return;
  }
  // The parsed entry objects of every type and name, in document order: the string entries take their
  // "attr" from them.
  const objects = new Map();
  for (const [type, list] of attrs === 0 ? [] : Object.entries(top)) {
    if (!Array.isArray(list)) continue;
    for (const object of list) {
      if (!isObject(object) || typeof object.name !== 'string') continue;
      const key = `${type}:${object.name}`;
      const same = objects.get(key);
      if (same) same.push(object);
      else objects.set(key, [object]);
    }
  }
  const taken = new Map();
  const attrOf = (entry) => {
    const index = taken.get(entry.key) ?? 0;
    taken.set(entry.key, index + 1);
    return objects.get(entry.key)?.[index]?.attr;
  };
  if (attrs > 0) for (const entry of stringEntries) entry.attr = attrOf(entry);
  if (others === 0) {
    model.completed = stringEntries;
    return;
  }
  // The entries whose value is no string, from the parsed value; their places are found by a JSON pass
  // over the text when one of them is first asked for (a scan that only counts them needs none).
  const plain = [];
  for (const [type, list] of Object.entries(top)) {
    if (!Array.isArray(list)) continue;
    for (const object of list) {
      if (!isObject(object) || typeof object.name !== 'string' || typeof object.value === 'string') continue;
      plain.push(new Entry(model, { type, name: object.name, value: object.value, attr: object.attr }));
    }
  }
  model.completed = [...stringEntries, ...plain];
  let placed = false;
  model.placeOthers = (entry) => {
    if (!placed) {
      // Once for all of them; what the pass found is not kept beyond the places it gives.
      placed = true;
      const places = elementEntries(model.content, { strings: false }) ?? [];
      const place = (other, found) => {
        const { nameStart, nameEnd, valueStart, valueEnd } = found;
        other.positions = { nameStart, nameEnd, valueStart, valueEnd };
      };
      // The parsed value lists the entries in the text's order, so the two lists are walked side by
      // side; only where they part (a type written twice, whose later array the parse keeps) does each
      // entry take the next place of its key.
      let aligned = places.length === plain.length;
      for (let i = 0; aligned && i < plain.length; i++) aligned = plain[i].type === places[i].type && plain[i].name === places[i].name;
      if (aligned) {
        plain.forEach((other, i) => other.positions === null && place(other, places[i]));
      } else {
        const byKey = new Map();
        for (const found of places) {
          const key = `${found.type}:${found.name}`;
          const list = byKey.get(key);
          if (list) list.push(found);
          else byKey.set(key, [found]);
        }
        const next = new Map();
        for (const other of plain) {
          const index = next.get(other.key) ?? 0;
          next.set(other.key, index + 1);
          const found = byKey.get(other.key)?.[index];
          if (found && other.positions === null) place(other, found);
        }
      }
    }
    return entry.positions;
  };
}

/**
 * Reads one element file of the model again from disk (after an edit) and puts the new reading in
 * place of the old one. Returns the new file model, or null when the model has no such file.
 */
export function refreshElementFile(tessaly, model, fsPath) {
  const old = model.elementFiles.get(fsPath);
  if (!old) return null;
  tessaly.ElementJsonFile.reload(old.handle);
  const fresh = readElementFile(tessaly, old.handle, old.directory);
  model.elementFiles.set(fsPath, fresh);
  if (old.directory) {
    const list = old.directory.elementFiles;
    list.splice(list.indexOf(old), 1, fresh);
  }
  return fresh;
}

/** Reads one source file of the model again; a file that is no longer a text file leaves the model. */
export function refreshSourceFile(model, fsPath) {
  const map = [model.sourceFiles, model.resourceJson].find((files) => files.has(fsPath));
  if (!map) return null;
  const fresh = readSourceFile(fsPath);
  if (!fresh) {
    map.delete(fsPath);
    return null;
  }
  fresh.products = map.get(fsPath).products;
  map.set(fsPath, fresh);
  return fresh;
}

function describeParseFailure(message, fsPath, content) {
  if (content === '') {
    let size = 0;
    try {
      size = statSync(fsPath).size;
    } catch {
      // gone or unreadable: the size stays 0
    }
    return {
      message: size > 0 ? 'cannot be read as UTF-8 text' : 'is empty; an element file holds one JSON object',
      line: null,
      column: null,
      unreadable: size > 0,
    };
  }
  const prefix = `Invalid JSON5 in ${fsPath}: `;
  const stripped = message.startsWith(prefix) ? message.slice(prefix.length) : message;
  const [, text, line, column] = AT_POSITION.exec(stripped);
  return { message: text, line: line ? Number(line) : null, column: column ? Number(column) : null };
}

// ---- source files --------------------------------------------------------------------------------------

// `app.<type>.<name>` outside longer identifiers, member chains and paths (`myapp.string.x`,
// `this.app.string.x`, `https://host/app.string.x`).
const CODE_REFERENCE = /(?<![\w$./])app\.([A-Za-z_]\w*)\.(\w+)(?![\w$])/g;
// `$<type>:<name>`; a third part (`$<namespace>:<type>:<name>`) belongs to another namespace.
const JSON_REFERENCE = /(?<![\w$])\$([A-Za-z_]\w*):(\w+)(?![\w$:])/g;

/** Source files larger than this are not read (generated bundles, logs). */
export const SOURCE_SIZE_LIMIT = 8 * 1024 * 1024;

const utf8 = new TextDecoder('utf-8', { fatal: true });

export function isJsonSource(fsPath) {
  return fsPath.endsWith('.json') || fsPath.endsWith('.json5');
}

/**
 * The references written in one text outside its comments. `index` is the UTF-16 index of the
 * reference's first character.
 */
export function findReferences(text, json) {
  const pattern = json ? JSON_REFERENCE : CODE_REFERENCE;
  const searched = blankComments(text, { code: !json });
  const found = [];
  pattern.lastIndex = 0;
  for (let match = pattern.exec(searched); match !== null; match = pattern.exec(searched)) {
    // The start of a name made at run time ('app.string.title_' + index) names no entry of its own.
    if (!json && JOINED.test(searched.slice(pattern.lastIndex, pattern.lastIndex + 64))) continue;
    found.push({ type: match[1], name: match[2], index: match.index, length: match[0].length });
  }
  return found;
}

/** What follows a reference whose string is joined to more: its closing quote, then `+` or `.concat(`. */
const JOINED = /^['"`]\s*(?:\+|\.concat\()/;

/**
 * One source file: its text and the references in it, or null when it is not a regular text file
 * (binary, not UTF-8, too large, unreadable).
 */
export function readSourceFile(fsPath) {
  const { bytes } = readRegularFile(fsPath, { limit: SOURCE_SIZE_LIMIT });
  if (!bytes || bytes.subarray(0, 8192).includes(0)) return null;
  let text;
  try {
    text = utf8.decode(bytes);
  } catch {
    return null;
  }
  return sourceOfText(fsPath, text);
}

/** A source file model of a text. */
export function sourceOfText(fsPath, text) {
  const json = isJsonSource(fsPath);
  return { fsPath, json, text, references: findReferences(text, json), products: [], locate: indexLocator(text) };
}

/**
 * 1-based line and column (in code points) of UTF-16 indexes into one text. Each answer costs two
 * binary searches (the line, and the surrogate pairs before the index), however long the line is.
 */
export function indexLocator(text) {
  let starts = null;
  let codePoint = null;
  return (index) => {
    if (starts === null) {
      starts = [0];
      for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) starts.push(at + 1);
      const points = new CodePoints(text);
      codePoint = (index) => points.codePoint(index);
    }
    let low = 0;
    let high = starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (starts[middle] <= index) low = middle;
      else high = middle - 1;
    }
    return { line: low + 1, column: codePoint(index) - codePoint(starts[low]) + 1 };
  };
}

/**
 * The files below `folder` that a reference scan reads: regular files, not below a pruned folder nor
 * below one of the `excluded` folders. Calls `visit(fsPath)` for each.
 */
function walkSources(folder, excluded, visit) {
  const pending = [folder];
  while (pending.length > 0) {
    const current = pending.pop();
    if (excluded.has(current)) continue;
    for (const entry of listFolder(current)) {
      if (isPrunedName(entry.name)) continue;
      const child = path.join(current, entry.name);
      if (entry.isDirectory()) pending.push(child);
      else if (entry.isFile()) visit(child);
    }
  }
}

// ---- resource roots ------------------------------------------------------------------------------------

/**
 * The file resources of a resource directory: each regular file in a folder of it other than "element"
 * (media, profile, ...), by the folder's name as type and the file's name up to its first "." as name.
 */
function fileResources(directoryPath) {
  const found = [];
  for (const folder of listFolder(directoryPath)) {
    if (folder.name === 'element' || isPrunedName(folder.name) || !(folder.isDirectory() || folder.isSymbolicLink())) continue;
    const folderPath = path.join(directoryPath, folder.name);
    for (const file of listFolder(folderPath)) {
      if (file.isDirectory() || file.name.startsWith('.')) continue;
      const dot = file.name.indexOf('.');
      const name = dot > 0 ? file.name.slice(0, dot) : file.name;
      found.push({ type: folder.name, name, key: `${folder.name}:${name}`, fsPath: path.join(folderPath, file.name) });
    }
  }
  found.sort((a, b) => compareCodePoints(a.fsPath, b.fsPath));
  return found;
}

/**
 * One resource root: its resource directories with their element files and file resources, and the
 * folders in it that the lookup skips (no fixed name, no qualifier name). `elementFiles` is the
 * workspace's map of element files by path, so that a file reached through several roots or products is
 * read once.
 */
export function gatherResourceRoot(tessaly, resource, elementFiles = new Map(), kind = 'module') {
  return runSync(resourceRootSteps(tessaly, resource, elementFiles, kind));
}

function* resourceRootSteps(tessaly, resource, elementFiles, kind = 'module') {
  const { ResourceDirectory, ElementDirectory, ElementJsonFile } = tessaly;
  const fsPath = resource.getUri().fsPath;
  const root = { fsPath, kind, directories: [], skippedFolders: [], products: [], viewers: [] };
  // The Resource instance, for listing the root again.
  Object.defineProperty(root, 'instance', { value: resource, writable: true });
  const foundDirectories = sortedBy(yield [ResourceDirectory, 'findAll', resource], (d) => d.getUri().fsPath);
  // The element folders of every directory, their files, and the entries of the files not read before,
  // each asked for at once.
  const elementFolders = yield [ALL, foundDirectories.map((found) => [ElementDirectory, 'from', found])];
  const withElements = elementFolders.filter(Boolean);
  const fileLists = yield [ALL, withElements.map((elements) => [ElementJsonFile, 'findAll', elements])];
  const filesOf = new Map(withElements.map((elements, i) => [elements, fileLists[i]]));
  const unread = [];
  for (const [i, found] of foundDirectories.entries()) {
    const dirPath = found.getUri().fsPath;
    const qualifiers = found.getQualifiers();
    const fixed = typeof qualifiers === 'string';
    const directory = {
      root,
      name: path.basename(dirPath),
      fsPath: dirPath,
      kind: fixed ? qualifiers : 'qualifier',
      qualifiers: fixed ? [] : qualifiers.map((q) => ({ type: q.qualifier_type, value: q.qualifier_value })),
      elementDirectory: elementFolders[i] ? elementFolders[i].getUri().fsPath : null,
      elementFiles: [],
      files: fixed && qualifiers !== 'base' ? [] : fileResources(dirPath),
    };
    const elements = elementFolders[i];
    if (elements) {
      // In name order, so that "first" and "twice" mean the same on every file system.
      const files = sortedBy(filesOf.get(elements), (file) => file.getUri().fsPath);
      for (const file of files) {
        const key = file.getUri().fsPath;
        let model = elementFiles.get(key);
        if (!model) {
          model = elementFileModel(file, directory);
          elementFiles.set(key, model);
          unread.push(model);
        }
        directory.elementFiles.push(model);
      }
    }
    root.directories.push(directory);
  }
  const entryLists = yield [ALL, unread.map((model) => [tessaly.ElementJsonFileReference, 'findAll', model.handle])];
  for (const [i, model] of unread.entries()) setEntries(model, entryLists[i]);
  const known = new Set(root.directories.map((d) => d.name));
  // A root that cannot be listed has no folders to report.
  for (const entry of listFolder(fsPath)) {
    if (!entry.isDirectory() || known.has(entry.name) || entry.name.startsWith('.')) continue;
    if (FIXED_DIRECTORIES.has(entry.name) || tessaly.QualifierUtils.analyzeQualifier(entry.name).length > 0) continue;
    root.skippedFolders.push({ name: entry.name, fsPath: path.join(fsPath, entry.name) });
  }
  root.skippedFolders.sort((a, b) => compareCodePoints(a.name, b.name));
  return root;
}

function sortedBy(items, key) {
  return items
    .map((item) => ({ item, key: key(item) }))
    .sort((a, b) => compareCodePoints(a.key, b.key))
    .map(({ item }) => item);
}

// ---- projects and modules ------------------------------------------------------------------------------

/** What a module folder's build profile is, as far as the file system and a JSON5 reading tell. */
export function readModuleProfile(folder) {
  let stats;
  try {
    stats = statSync(folder);
  } catch (error) {
    if (error.code === 'ENOENT' || error.code === 'ENOTDIR') return { failure: 'its folder does not exist' };
    return { failure: `its folder cannot be read (${error.code ?? error.message})` };
  }
  if (!stats.isDirectory()) return { failure: 'it names a file, not a folder' };
  const read = readRegularFile(path.join(folder, 'build-profile.json5'));
  if (read.failure === 'missing') return { failure: 'it has no build-profile.json5' };
  if (read.failure === 'not-a-file') return { failure: 'its build-profile.json5 is not a file' };
  if (read.failure === 'too-large') return { failure: 'its build-profile.json5 is too large to read' };
  if (read.failure) return { failure: `its build-profile.json5 cannot be read (${read.code ?? read.failure})` };
  let text;
  try {
    text = utf8.decode(read.bytes);
  } catch {
    return { failure: 'its build-profile.json5 cannot be read (not UTF-8 text)' };
  }
  const value = parseJson5(text);
  if (!isObject(value)) return { failure: 'its build-profile.json5 is not a JSON5 object' };
  return { profile: value, text };
}

/** Why a "modules" entry gave no module. */
export function ignoredReason(entry) {
  return entry.srcPath === null ? 'the entry has no "srcPath"' : readModuleProfile(entry.fsPath).failure ?? 'it cannot be read';
}

/**
 * The entries of a project's "modules" list, each matched with the module `Module.findAll` made for it
 * (or null when it made none). `Module.findAll` keeps the order of the list and leaves out the entries
 * that give no module, so the two lists are matched in one pass.
 */
export function moduleEntries(projectPath, profile, modules) {
  const list = Array.isArray(profile?.modules) ? profile.modules : [];
  let next = 0;
  return list.map((item, index) => {
    const object = isObject(item) ? item : {};
    const srcPath = typeof object.srcPath === 'string' ? object.srcPath : null;
    const name = typeof object.name === 'string' ? object.name : '';
    const fsPath = path.resolve(projectPath, srcPath ?? '');
    let module = null;
    if (next < modules.length && modules[next].getUri().fsPath === fsPath) module = modules[next++];
    return { index, name, srcPath, fsPath, module };
  });
}

/** Line and column in a build profile's text of the `index`-th module entry's srcPath (or of "modules"). */
function locateModuleEntry(content, entry, lines) {
  const modulesAt = content.search(/\bmodules\b/);
  if (modulesAt < 0) return null;
  let at = -1;
  if (entry.srcPath !== null) {
    // The srcPath text in quotes; the n-th time it occurs among the entries with the same text.
    const quoted = new RegExp(`srcPath['"]?\\s*:\\s*(['"])${entry.srcPath.replace(/[\\^$.*+?()[\]{}|]/g, '\\$&')}\\1`, 'g');
    quoted.lastIndex = modulesAt;
    for (let n = 0; n <= entry.sameBefore; n++) {
      const match = quoted.exec(content);
      if (!match) break;
      at = match.index;
    }
  }
  if (at < 0) at = modulesAt;
  const offset = [...content.slice(0, at)].length;
  return lines.locate(offset);
}

/**
 * The dependencies a module's oh-package.json5 names: every "dependencies", "devDependencies" and
 * "dynamicDependencies" value that is a `file:` path or a relative or absolute path, resolved against the
 * module folder ({ name, spec, fsPath }); a registry version ("^1.2.0") as { name, spec, installed: true }.
 */
export function dependencySpecs(moduleFolder) {
  const text = readTextFile(path.join(moduleFolder, 'oh-package.json5'), { limit: SOURCE_SIZE_LIMIT });
  if (text === null) return [];
  const value = parseJson5(text);
  if (!isObject(value)) return [];
  const specs = [];
  for (const group of ['dependencies', 'devDependencies', 'dynamicDependencies']) {
    if (!isObject(value[group])) continue;
    for (const [name, spec] of Object.entries(value[group])) {
      if (typeof spec !== 'string') continue;
      const local = spec.startsWith('file:') ? spec.slice(5) : /^\.{1,2}(?:[/\\]|$)|^\//.test(spec) ? spec : null;
      if (local === '') continue;
      // A package from a registry is found where the package manager installs it, if it is installed.
      if (local === null) specs.push({ name, spec, installed: true });
      else specs.push({ name, spec, fsPath: path.resolve(moduleFolder, local) });
    }
  }
  return specs;
}

/**
 * Reads the whole workspace below `workspace` (a Uri) into the model.
 * @param {{ onProgress?: (counts: object) => void, sources?: boolean }} [options] `sources: false` leaves
 *   the source files unread (what `scan` and `refs` need)
 * @returns {object} the model
 */
export function gatherWorkspace(tessaly, workspace, options = {}) {
  return runSync(workspaceSteps(tessaly, workspace, options));
}

/**
 * The same reading through the asynchronous calls, which leave the JavaScript thread free meanwhile.
 * @returns {Promise<object>} the model
 */
export function gatherWorkspaceAsync(tessaly, workspace, options = {}) {
  return runAsync(workspaceSteps(tessaly, workspace, options));
}

function* workspaceSteps(tessaly, workspace, { onProgress = () => {}, sources = true }) {
  const { ProjectDetector, Project } = tessaly;
  const reading = newReading(onProgress);
  const projects = [];
  const detector = ProjectDetector.create(workspace.toString());
  const found = sortedBy(yield [Project, 'findAll', detector], (p) => p.getUri().fsPath);
  for (const project of found) {
    projects.push(yield* projectSteps(tessaly, project, reading, new Map()));
    reading.onProgress(reading.counts);
  }
  const { resourceRoots, elementFiles } = reading;
  const { sourceFiles, resourceJson } = sources
    ? sourcesOf(projects.flatMap((p) => [...p.modules, ...(p.appScope ? [p.appScope] : [])]), reading)
    : { sourceFiles: new Map(), resourceJson: new Map() };
  const model = {
    root: workspace.fsPath,
    uri: workspace.toString(),
    projects,
    resourceRoots,
    elementFiles,
    sourceFiles,
    resourceJson,
    notes: [],
  };
  // The module's file URI of a path, as every location the module hands out is written.
  Object.defineProperty(model, 'fileUri', { value: (fsPath) => tessaly.Uri.file(fsPath).toString() });
  linkViews(model);
  return model;
}

/** What one reading gathers: resource roots and element files by path, with the counts for progress. */
function newReading(onProgress = () => {}) {
  return {
    counts: { projects: 0, modules: 0, elementFiles: 0, sourceFiles: 0 },
    elementFiles: new Map(),
    resourceRoots: new Map(),
    /** Roots of installed packages, by folder: seen by the products that depend on them, never checked. */
    packageRoots: new Map(),
    packageFiles: new Map(),
    onProgress,
  };
}

/**
 * The resource roots of the installed packages (oh_modules/<name> of the module or of the project) that
 * the modules of a project name by a registry version: what those packages ship is seen by the
 * products, though nothing in them is checked (the package is not the workspace's to fix).
 */
function* packageSteps(tessaly, projectModel, reading) {
  const anchor = anchorProduct(tessaly, projectModel);
  for (const module of projectModel.modules) {
    module.packageRoots = [];
    const specs = [
      ...module.dependencySpecs.map((spec) => [spec, module.fsPath]),
      ...projectModel.dependencySpecs.map((spec) => [spec, projectModel.fsPath]),
    ];
    for (const [spec, folder] of specs) {
      if (!spec.installed || !anchor) continue;
      const installedIn = [module.fsPath, folder, projectModel.fsPath].map((f) => path.join(f, 'oh_modules', spec.name));
      const packageFolder = installedIn.find(isDirectory);
      if (!packageFolder) continue;
      const resources = [path.join(packageFolder, 'src', 'main', 'resources'), path.join(packageFolder, 'resources')].find(isDirectory);
      if (!resources) continue;
      let root = reading.packageRoots.get(resources);
      if (root === undefined) {
        const resource = tessaly.Resource.create(anchor, resources);
        root = resource ? yield* resourceRootSteps(tessaly, resource, reading.packageFiles, 'package') : null;
        reading.packageRoots.set(resources, root);
      }
      if (root && !module.packageRoots.includes(root)) module.packageRoots.push(root);
    }
  }
}

/**
 * A product of the module to hand to `Resource.create` for roots that belong to no product of the
 * library (a module without "targets", AppScope): the first product of the project, else one of a
 * private project made once per process in the temporary folder, which nothing else reads.
 */
let scratchAnchor = null;
function anchorProduct(tessaly, projectModel) {
  for (const module of projectModel.modules) {
    for (const product of module.products) if (product.instance) return product.instance;
  }
  if (scratchAnchor === null) {
    scratchAnchor = false;
    let folder = null;
    try {
      folder = mkdtempSync(path.join(os.tmpdir(), 'tessaly-anchor-'));
      const moduleFolder = path.join(folder, 'anchor');
      mkdirSync(moduleFolder);
      writeFileSync(path.join(folder, 'build-profile.json5'), '{ "app": {}, "modules": [{ "name": "anchor", "srcPath": "anchor" }] }');
      writeFileSync(path.join(moduleFolder, 'build-profile.json5'), '{ "targets": [{ "name": "default" }] }');
      const detector = tessaly.ProjectDetector.create(tessaly.Uri.file(folder).toString());
      const project = tessaly.Project.create(detector, folder);
      const module = project && tessaly.Module.create(project, moduleFolder);
      scratchAnchor = (module && tessaly.Product.findAll(module)[0]) ?? false;
    } catch {
      // no temporary folder: such roots stay unread
    } finally {
      if (folder) rmSync(folder, { recursive: true, force: true });
    }
  }
  return scratchAnchor || null;
}

/**
 * One project with its modules and its AppScope. The modules of `kept` (module models by folder) whose
 * folder the list still names are taken as they are, without reading them again.
 */
function* projectSteps(tessaly, project, reading, kept) {
  const { Module } = tessaly;
  const projectPath = project.getUri().fsPath;
  const content = project.getBuildProfileContent();
  const entries = moduleEntries(projectPath, project.getParsedBuildProfile(), yield [Module, 'findAll', project]);
  const projectModel = {
    fsPath: projectPath,
    buildProfile: { fsPath: project.getBuildProfileUri().fsPath, content },
    modules: [],
    ignoredModules: [],
    appScope: null,
    dependencySpecs: dependencySpecs(projectPath),
  };
  // The project's instance, for reading it again when its build profile changes.
  Object.defineProperty(projectModel, 'instance', { value: project, writable: true });
  reading.counts.projects += 1;
  let lines = null;
  const seen = new Map();
  // Modules the library reads come first, so that the others can borrow one of their products.
  const slots = [];
  const libraries = [];
  for (const entry of entries) {
    entry.sameBefore = seen.get(entry.srcPath) ?? 0;
    seen.set(entry.srcPath, entry.sameBefore + 1);
    const old = kept.get(entry.fsPath);
    if (old && old.listName === entry.name) {
      kept.delete(entry.fsPath);
      old.project = projectModel;
      slots.push(old);
      continue;
    }
    if (entry.module) {
      slots.push(yield* moduleSteps(tessaly, entry.module, entry.name, projectModel, reading));
      continue;
    }
    const read = entry.srcPath === null ? { failure: 'the entry has no "srcPath"' } : readModuleProfile(entry.fsPath);
    if (read.failure) {
      lines ??= new LineIndex(content);
      projectModel.ignoredModules.push({
        project: projectModel,
        name: entry.name,
        srcPath: entry.srcPath,
        fsPath: entry.fsPath,
        reason: read.failure,
        at: locateModuleEntry(content, entry, lines),
      });
      continue;
    }
    const slot = { entry, read };
    libraries.push(slot);
    slots.push(slot);
  }
  projectModel.modules = slots.filter((slot) => !slot.entry);
  for (const slot of libraries) {
    slot.module = yield* libraryModuleSteps(tessaly, slot.entry, slot.read.profile, projectModel, reading);
  }
  projectModel.modules = slots.map((slot) => (slot.entry ? slot.module : slot));
  projectModel.appScope = yield* appScopeSteps(tessaly, projectModel, reading);
  yield* packageSteps(tessaly, projectModel, reading);
  return projectModel;
}

/** A module model without its products. */
function newModule(projectModel, fsPath, listName, profileName, reading) {
  reading.counts.modules += 1;
  return {
    project: projectModel,
    fsPath,
    listName,
    profileName,
    name: listName || profileName,
    /** False for a module whose build profile has no "targets" (it builds with the default target). */
    hasTargets: true,
    products: [],
    dependencySpecs: dependencySpecs(fsPath),
    dependencies: [],
  };
}

/** A product model; `instance` is the library's Product when there is one. */
function newProduct(moduleModel, name, sourceDirectories, instance = null) {
  const product = {
    module: moduleModel,
    name,
    sourceDirectories,
    resourceDirectories: [],
    resourceRoots: [],
    visibleRoots: [],
  };
  Object.defineProperty(product, 'instance', { value: instance, writable: true });
  return product;
}

/** Reads a resource root once per reading, and records that `product` has it. */
function* rootSteps(tessaly, resource, product, reading, kind = 'module') {
  const key = resource.getUri().fsPath;
  let root = reading.resourceRoots.get(key);
  if (!root) {
    root = yield* resourceRootSteps(tessaly, resource, reading.elementFiles, kind);
    reading.resourceRoots.set(key, root);
    reading.counts.elementFiles = reading.elementFiles.size;
    reading.onProgress(reading.counts);
  }
  if (!root.products.includes(product)) root.products.push(product);
  if (!product.resourceRoots.includes(root)) product.resourceRoots.push(root);
  return root;
}

/** One module the library reads, with its products, their resource roots and the element files of those. */
function* moduleSteps(tessaly, module, listName, projectModel, reading) {
  const { Product, Resource } = tessaly;
  const moduleModel = newModule(projectModel, module.getUri().fsPath, listName, module.getModuleName(), reading);
  Object.defineProperty(moduleModel, 'instance', { value: module, writable: true });
  for (const target of Product.findAll(module)) {
    const product = newProduct(moduleModel, target.getName(), target.getSourceDirectories().map((uri) => uri.fsPath), target);
    product.resourceDirectories = target.getResourceDirectories().map((uri) => uri.fsPath);
    for (const resource of yield [Resource, 'findAll', target]) yield* rootSteps(tessaly, resource, product, reading);
    moduleModel.products.push(product);
  }
  return moduleModel;
}

/**
 * A module whose build profile has no "targets": it builds with the default target, whose folders are
 * the conventional src/main and src/main/resources.
 */
function* libraryModuleSteps(tessaly, entry, profile, projectModel, reading) {
  const profileName = typeof profile.name === 'string' ? profile.name : '';
  const moduleModel = newModule(projectModel, entry.fsPath, entry.name, profileName, reading);
  moduleModel.hasTargets = false;
  Object.defineProperty(moduleModel, 'instance', { value: null, writable: true });
  const main = path.join(entry.fsPath, 'src', 'main');
  const product = newProduct(moduleModel, DEFAULT_TARGET, [main]);
  const resources = path.join(main, 'resources');
  product.resourceDirectories = [resources];
  const anchor = anchorProduct(tessaly, projectModel);
  const resource = anchor && isDirectory(resources) ? tessaly.Resource.create(anchor, resources) : null;
  if (resource) yield* rootSteps(tessaly, resource, product, reading);
  moduleModel.products.push(product);
  return moduleModel;
}

/**
 * The project's AppScope: its resources (seen by every product of the project) and its own JSON files
 * (app.json5), read as the one product "app" of a module of its own that is not in the modules list.
 */
function* appScopeSteps(tessaly, projectModel, reading) {
  const folder = path.join(projectModel.fsPath, 'AppScope');
  const resources = path.join(folder, 'resources');
  if (!isDirectory(folder)) return null;
  const scope = {
    project: projectModel,
    fsPath: folder,
    listName: 'AppScope',
    profileName: '',
    name: 'AppScope',
    isAppScope: true,
    hasTargets: false,
    products: [],
    dependencySpecs: [],
    dependencies: [],
  };
  const product = newProduct(scope, 'app', [folder]);
  product.resourceDirectories = [resources];
  const anchor = anchorProduct(tessaly, projectModel);
  const resource = anchor && isDirectory(resources) ? tessaly.Resource.create(anchor, resources) : null;
  if (resource) yield* rootSteps(tessaly, resource, product, reading, 'appScope');
  scope.products.push(product);
  return scope;
}

/** Whether a product is a test source set: a target whose name has the word test (deviceTest, unit_test; not latest). */
function isTestProduct(product) {
  const words = product.name.replace(/([a-z\d])([A-Z])/g, '$1 $2').toLowerCase().split(/[^a-z\d]+/);
  return product.name !== DEFAULT_TARGET && words.some((word) => word === 'test' || word === 'tests');
}

/**
 * Puts together what every product sees, as the build merges it: its own roots; for a test source set,
 * the roots of its module's default product; the roots of the modules its module depends on
 * (transitively); the project's AppScope resources. Records on each root the products that see it
 * (`viewers`) and in `model.notes` the dependencies that name no module of the workspace.
 */
export function linkViews(model) {
  const modules = [];
  for (const project of model.projects) {
    modules.push(...project.modules);
    if (project.appScope) modules.push(project.appScope);
  }
  const byFolder = new Map(modules.filter((m) => !m.isAppScope).map((m) => [m.fsPath, m]));
  const notes = new Set();
  const resolve = (spec, declaredIn) => {
    if (spec.installed) return null;
    const target = byFolder.get(spec.fsPath);
    if (target) return target;
    const where = path.relative(model.root, spec.fsPath);
    const outside = where.startsWith('..') || path.isAbsolute(where);
    notes.add(
      `${path.relative(model.root, declaredIn) || '.'}: dependency '${spec.name}' (${spec.spec}) is ` +
        (outside ? 'outside the workspace' : 'no module of the workspace') +
        '; its resources are not seen',
    );
    return null;
  };
  for (const module of modules) {
    module.dependencies = [];
    if (module.isAppScope) continue;
    // The project's own oh-package.json5 names dependencies of every module of the project.
    const found = [
      ...module.dependencySpecs.map((spec) => resolve(spec, module.fsPath)),
      ...(module.project.dependencySpecs ?? []).map((spec) => resolve(spec, module.project.fsPath)),
    ];
    for (const target of found) {
      if (target && target !== module && !module.dependencies.includes(target)) module.dependencies.push(target);
    }
  }
  for (const root of model.resourceRoots.values()) root.viewers = [];
  for (const module of modules) {
    const dependencyRoots = [];
    const seen = new Set([module]);
    const queue = [...module.dependencies];
    while (queue.length > 0) {
      const next = queue.shift();
      if (seen.has(next)) continue;
      seen.add(next);
      // What a dependency ships: its test source sets stay its own.
      for (const product of next.products) if (!isTestProduct(product)) dependencyRoots.push(...product.resourceRoots);
      dependencyRoots.push(...(next.packageRoots ?? []));
      queue.push(...next.dependencies);
    }
    const mainRoots = module.products.filter((p) => p.name === DEFAULT_TARGET).flatMap((p) => p.resourceRoots);
    const appScopeRoots = module.project.appScope?.products.flatMap((p) => p.resourceRoots) ?? [];
    // AppScope's own files (app.json5) are resolved in the app the modules make: its roots, then theirs.
    const appRoots = module.isAppScope
      ? module.project.modules.flatMap((m) => m.products.filter((p) => !isTestProduct(p)).flatMap((p) => p.resourceRoots))
      : [];
    for (const product of module.products) {
      const visible = new Set(product.resourceRoots);
      for (const root of appRoots) visible.add(root);
      if (isTestProduct(product)) for (const root of mainRoots) visible.add(root);
      for (const root of dependencyRoots) visible.add(root);
      for (const root of module.packageRoots ?? []) visible.add(root);
      for (const root of appScopeRoots) visible.add(root);
      product.visibleRoots = [...visible];
      for (const root of product.visibleRoots) if (!root.viewers.includes(product)) root.viewers.push(product);
    }
  }
  model.notes = [...notes];
  return model;
}

/**
 * The source files of the products of `modules` (each file once, with the products that compile it),
 * and the JSON files of the resource roots read in `reading` outside their element folders.
 */
function sourcesOf(modules, reading) {
  const { counts, onProgress } = reading;
  const sourceFiles = new Map();
  for (const module of modules) {
    const excluded = new Set(module.products.flatMap((p) => p.resourceRoots.map((r) => r.fsPath)));
    for (const product of module.products) for (const folder of product.resourceDirectories) excluded.add(folder);
    for (const product of module.products) {
      for (const folder of product.sourceDirectories) {
        walkSources(folder, excluded, (fsPath) => {
          let source = sourceFiles.get(fsPath);
          if (source === undefined) {
            source = readSourceFile(fsPath);
            sourceFiles.set(fsPath, source);
            counts.sourceFiles += 1;
            if ((counts.sourceFiles & 255) === 0) onProgress(counts);
          }
          if (source && !source.products.includes(product)) source.products.push(product);
        });
      }
    }
  }
  for (const [key, value] of sourceFiles) if (value === null) sourceFiles.delete(key);
  counts.sourceFiles = sourceFiles.size;

  // JSON files of the resource roots outside element folders (profiles and the like) refer to entries too.
  const resourceJson = new Map();
  for (const root of reading.resourceRoots.values()) {
    for (const directory of root.directories) {
      if (directory.kind === 'rawfile' || directory.kind === 'resfile') continue;
      walkSources(directory.fsPath, new Set([path.join(directory.fsPath, 'element')]), (fsPath) => {
        if (!isJsonSource(fsPath) || resourceJson.has(fsPath)) return;
        const source = readSourceFile(fsPath);
        if (source) resourceJson.set(fsPath, { ...source, products: root.products });
      });
    }
  }
  return { sourceFiles, resourceJson };
}

/**
 * True when the build profile a project or module holds after a reload is the one on disk: a reload
 * keeps the old profile when the new one does not qualify (unreadable, not JSON5, no "targets").
 */
function showsDisk(instance) {
  return readTextFile(instance.getBuildProfileUri().fsPath) === instance.getBuildProfileContent();
}

/**
 * Reads one module of the model again after its build profile changed: `Module.reloadAsync`, then its
 * products, their resource roots and source files. Resolves with the new module model and what was read
 * for it (the caller puts them in place of the old), or null when the new profile does not qualify.
 */
export function reloadModuleAsync(tessaly, moduleModel) {
  return runAsync(
    (function* () {
      const module = moduleModel.instance;
      if (!module) return null;
      yield [tessaly.Module, 'reload', module];
      if (!showsDisk(module)) return null;
      const reading = newReading();
      const fresh = yield* moduleSteps(tessaly, module, moduleModel.listName, moduleModel.project, reading);
      return { module: fresh, ...reading, ...sourcesOf([fresh], reading) };
    })(),
  );
}

/**
 * Reads one project of the model again after its build profile changed: `Project.reloadAsync`, then its
 * module list. Modules the list still names are kept as they are; only added ones are read. Resolves
 * with the new project model, the modules it no longer has, and what was read for the added ones, or
 * null when the new profile does not qualify.
 */
export function reloadProjectAsync(tessaly, projectModel) {
  return runAsync(
    (function* () {
      const project = projectModel.instance;
      yield [tessaly.Project, 'reload', project];
      if (!showsDisk(project)) return null;
      const reading = newReading();
      const kept = new Map(projectModel.modules.map((m) => [m.fsPath, m]));
      const fresh = yield* projectSteps(tessaly, project, reading, kept);
      const added = fresh.modules.filter((m) => !projectModel.modules.includes(m));
      if (fresh.appScope) added.push(fresh.appScope);
      const removed = [...kept.values()];
      if (projectModel.appScope) removed.push(projectModel.appScope);
      return { project: fresh, removed, added, ...reading, ...sourcesOf(added, reading) };
    })(),
  );
}
