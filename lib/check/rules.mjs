// The check rules. Each rule has a stable id, a severity and texts for people; `check` runs the rules
// over a workspace model (model.mjs) and returns their findings.
//
// A finding: { ruleId, severity, message, location, related } where location is
// { fsPath, line, column, endLine, endColumn } (1-based, columns in code points; line and column are null
// for a folder or a file as a whole) and related lists the other places a message names. A finding a fix
// can be made for also has `subject`, not enumerable: the model objects the fix works on (fixes.mjs).
import path from 'node:path';
import { textsOf } from './model.mjs';

export const TEXT_TYPES = new Set(['string', 'plural']);

/** `%%`, or `%` [number `$`] [flags] [width] [.precision] conversion. */
const PLACEHOLDER = /%(?:%|(?:(\d+)\$)?[-#+0,]*\d*(?:\.\d+)?([sdifuxXoeEgGc]))/g;

/**
 * The placeholders of a format text as a map from argument number to { conversion, text }. Numbered
 * ones (`%2$s`) keep their number; the others are counted from 1 in order. `%%` is a literal.
 */
export function placeholders(text) {
  const found = new Map();
  let next = 1;
  for (const match of text.matchAll(PLACEHOLDER)) {
    if (match[0] === '%%') continue;
    const number = match[1] === undefined ? next++ : Number(match[1]);
    if (!found.has(number)) found.set(number, { conversion: match[2], text: match[0] });
  }
  return found;
}

/** How the placeholders of a translation differ from those of its base text; empty when they agree. */
export function placeholderDifferences(base, translated) {
  const a = placeholders(base);
  const b = placeholders(translated);
  const differences = [];
  for (const [number, expected] of a) {
    const got = b.get(number);
    if (!got) differences.push(`${expected.text} is missing`);
    else if (got.conversion !== expected.conversion) differences.push(`${got.text} where base has ${expected.text}`);
  }
  for (const [number, got] of b) if (!a.has(number)) differences.push(`${got.text} is extra`);
  return differences;
}

const ORDERED = ['Orientation', 'DeviceType', 'ColorMode', 'ScreenDensity'];

/**
 * What a folder name that no lookup accepts would be if only the case, the separators or the order of
 * its parts were wrong, or null when no such name is a resource directory name.
 */
export function suggestDirectoryName(tessaly, name) {
  const { QualifierUtils: q } = tessaly;
  const lower = name.toLowerCase();
  if (['base', 'rawfile', 'resfile'].includes(lower)) return lower;
  const parts = name.split(/[-_]+/).filter(Boolean);
  if (parts.length === 0) return null;
  const mcc = [];
  const locale = { language: [], script: [], region: [] };
  const ordered = [];
  for (const part of parts) {
    const low = part.toLowerCase();
    const kind = ORDERED.find((k) => q[`is${k}`](low));
    if (/^mcc\d+$/i.test(part) || /^mnc\d+$/i.test(part)) mcc.push(low);
    else if (kind) ordered.push({ kind, text: low });
    else if (locale.language.length === 0 && low.length <= 3 && q.isLanguageCode(low)) locale.language.push(low);
    else if (q.isRegionCode(part.toUpperCase()) && part.length <= 3) locale.region.push(part.toUpperCase());
    else if (/^[a-z]{4}$/i.test(part)) locale.script.push(low[0].toUpperCase() + low.slice(1));
    else return null;
  }
  if (ordered.some((o, i) => ordered.findIndex((p) => p.kind === o.kind) !== i)) return null;
  ordered.sort((a, b) => ORDERED.indexOf(a.kind) - ORDERED.indexOf(b.kind));
  const localePart = [...mcc, ...locale.language, ...locale.script, ...locale.region].join('_');
  const candidate = [localePart, ...ordered.map((o) => o.text)].filter(Boolean).join('-');
  if (candidate === name || q.analyzeQualifier(candidate).length === 0) return null;
  return candidate;
}

/**
 * A template literal made into one string in one piece. A template literal joins its parts into a tree
 * of pieces, which takes about three times the memory of the text and is copied again by everything
 * that reads it; the rules that report entries can report hundreds of thousands of them.
 */
function flat(strings, ...values) {
  const parts = new Array(2 * values.length + 1);
  parts[0] = strings[0];
  for (let i = 0; i < values.length; i++) {
    parts[2 * i + 1] = String(values[i]);
    parts[2 * i + 2] = strings[i + 1];
  }
  return parts.join('');
}

const keyOf = (type, name) => `${type}:${name}`;

/** Directory lists in messages: the first few names, then how many more. */
export function nameList(names, shown = 8) {
  if (names.length <= shown) return names.join(', ');
  return `${names.length} directories: ${names.slice(0, shown).join(', ')}, and ${names.length - shown} more`;
}

/** A value that is a whole reference in JSON form, as element files write them ("$color:accent"). */
const VALUE_REFERENCE = /^\$([A-Za-z_]\w*):(\w+)$/;

// What is left of a text once its placeholders, addresses, colours and numbers with their units are
// taken out: when no letter is left, there is nothing to translate. Each part with a text that every
// match of it holds (null: none), so that a text without that one is not searched for the part.
const UNTRANSLATABLE_PARTS = [
  [/%(?:%|(?:\d+\$)?[-#+0,]*\d*(?:\.\d+)?[a-zA-Z])/g, '%'],
  [/\b[a-z][a-z\d+.-]*:\/\/\S*/gi, '://'],
  [/\S+@\S+\.\w+/g, '@'],
  [/#[\da-f]{3,8}\b/gi, '#'],
  [/[-+]?\d[\d.,]*\s*(?:px|vp|fp|lpx|dp|sp|pt|ms|s|x|%)?(?![\p{L}\d])/giu, null],
];

/** Whether a text has anything to translate: a letter outside placeholders, addresses, colours, numbers. */
export function hasWords(text) {
  let rest = text;
  for (const [part, mark] of UNTRANSLATABLE_PARTS) if (mark === null || rest.includes(mark)) rest = rest.replace(part, ' ');
  return /\p{L}/u.test(rest);
}

// The script each language is written in, for the languages whose script tells them apart from the
// others a workspace holds; English is told by its letters being the ASCII ones.
const LANGUAGE_SCRIPTS = {
  zh: /\p{Script=Han}/u,
  ja: /[\p{Script=Hiragana}\p{Script=Katakana}]/u,
  ko: /\p{Script=Hangul}/u,
  ar: /\p{Script=Arabic}/u,
  ru: /\p{Script=Cyrillic}/u,
  el: /\p{Script=Greek}/u,
  he: /\p{Script=Hebrew}/u,
  th: /\p{Script=Thai}/u,
};

/** Languages whose characters each stand for a syllable or a word, so that a few among Latin ones count. */
const DENSE_SCRIPTS = new Set(['zh', 'ja', 'ko']);

const SCRIPTS = new Map(Object.entries(LANGUAGE_SCRIPTS));
const LETTER = /\p{L}/u;
const NOT_ASCII_LETTER = /(?![A-Za-z])\p{L}/u;

/**
 * Whether a text is already written in `language` (a language code): every letter ASCII for English;
 * for the languages above, at least half of its letters in their script (a quarter for Chinese,
 * Japanese and Korean, whose texts often hold a Latin name: "设置 Wi-Fi").
 */
export function isWrittenIn(text, language) {
  return writtenIn(text)(language);
}

/**
 * isWrittenIn for one text and any language: the text is read when first asked about, and its letters
 * are counted only for the languages asked about (most texts are told English or not by two searches).
 */
function writtenIn(text) {
  let english;
  let letters = null;
  return (language) => {
    english ??= LETTER.test(text) && !NOT_ASCII_LETTER.test(text);
    if (english) return language === 'en';
    const script = SCRIPTS.get(language);
    if (script === undefined) return false;
    letters ??= text.match(/\p{L}/gu) ?? [];
    if (letters.length === 0) return false;
    let count = 0;
    for (const letter of letters) if (script.test(letter)) count++;
    return count * (DENSE_SCRIPTS.has(language) ? 4 : 2) >= letters.length;
  };
}

/** The languages of the table above (and English) that a text is written in, by the rule of isWrittenIn. */
export function languagesOf(text) {
  const found = new Set();
  const letters = text.match(/\p{L}/gu);
  if (!letters) return found;
  if (letters.every((letter) => letter <= 'z')) {
    found.add('en');
    return found;
  }
  for (const [language, script] of Object.entries(LANGUAGE_SCRIPTS)) {
    const share = DENSE_SCRIPTS.has(language) ? 4 : 2;
    let count = 0;
    for (const letter of letters) if (script.test(letter)) count++;
    if (count * share >= letters.length) found.add(language);
  }
  return found;
}

const languageOf = (directory) => directory.qualifiers.find((q) => q.type === 'LanguageCode')?.value?.toLowerCase() ?? null;
const hasLanguage = (directory) => languageOf(directory) !== null;

/**
 * Whether every qualifier of `general` is one of `specific`'s, and `general` has fewer: a device that
 * matches `specific` falls back to `general`.
 */
function fallsBackTo(specific, general) {
  return general.qualifiers.length < specific.qualifiers.length && serves(specific, general);
}

/**
 * Whether a device that matches `specific` may take an entry from `general`: another qualifier
 * directory whose qualifiers are all `specific`'s (the same ones in another root that the build merges,
 * such as a dependency's zh_CN, or fewer).
 */
function serves(specific, general) {
  if (general === specific || general.kind !== 'qualifier') return false;
  if (general.qualifiers.length > specific.qualifiers.length) return false;
  return general.qualifiers.every((g) => specific.qualifiers.some((q) => q.type === g.type && q.value === g.value));
}

// How a language directory stands towards a text of base (translationStatus).
/** It, or a directory it falls back to, has the entry. */
export const TRANSLATED = 'translated';
/** Neither it nor any fallback has the entry: missing-translation reports it. */
export const MISSING = 'missing';
/** The base text is already written in the directory's language: a device shows it as it is. */
export const IN_LANGUAGE = 'in-language';
/** The directory translates no entry of the type (no plural at all, say): it is not asked to. */
export const TYPE_NOT_TRANSLATED = 'type-not-translated';

/**
 * The texts of a root's base directories that are to be translated, each with how every language
 * directory of the root stands towards it: the one judgement that missing-translation reports on and
 * that translation coverage counts. Texts to be translated: `string` and `plural` entries, the first of
 * each name in a base directory, not marked translatable: false, with a letter outside placeholders,
 * addresses, colours and numbers, and no whole reference. A directory has an entry when it or a
 * directory it falls back to has it: another language directory that a product of the root sees whose
 * qualifiers are all its own (ar for ar-wearable, a dependency's zh_CN for zh_CN).
 * Yields nothing for a root without base or without a language directory.
 * @param {Context} ctx
 * @param {object} root a resource root of the model
 * @returns {Iterable<{ entry: object, languages: { directory: object, language: string }[], status: string[] }>}
 *   `languages` (the same array for every entry of the root) are the root's language directories in
 *   root order, and status[i] is TRANSLATED, MISSING, IN_LANGUAGE or TYPE_NOT_TRANSLATED for languages[i]
 */
export function* translationStatus(ctx, root) {
  const bases = root.directories.filter((d) => d.kind === 'base');
  const own = root.directories.filter((d) => d.kind === 'qualifier' && hasLanguage(d));
  if (bases.length === 0 || own.length === 0) return;
  // Every language directory the products of this root see: where fallbacks are found.
  const visible = ctx.view(root).flatMap((r) => r.directories.filter((d) => d.kind === 'qualifier' && hasLanguage(d)));
  const languages = own.map((directory) => {
    const types = new Set();
    for (const entry of ctx.entries(directory)) types.add(entry.type);
    const chain = [directory, ...visible.filter((other) => serves(directory, other))];
    return { directory, language: languageOf(directory), types, chain, chainKeys: chain.map((d) => ctx.keys(d)) };
  });
  for (const base of bases) {
    const done = new Set();
    for (const entry of ctx.entries(base)) {
      const { key } = entry;
      if (!TEXT_TYPES.has(entry.type) || done.has(key)) continue;
      done.add(key);
      if (!entry.translatable) continue;
      const text = TEXT_OF(entry);
      if (!hasWords(text) || VALUE_REFERENCE.test(text)) continue;
      let written = null;
      const status = languages.map((l) => {
        if (!l.types.has(entry.type)) return TYPE_NOT_TRANSLATED;
        if (hasAny(l.chainKeys, key)) return TRANSLATED;
        return (written ??= writtenIn(text))(l.language) ? IN_LANGUAGE : MISSING;
      });
      yield { entry, languages, status };
    }
  }
}

// In a text that does not parse: an element type opening its array, or an entry's name.
const WRITTEN = /["']?(\w+)["']?\s*:\s*\[|["']?name["']?\s*:\s*"((?:[^"\\\n]|\\.)*)"/g;
const MEMBER_KEYS = new Set(['name', 'value', 'attr', 'quantity', 'parent']);

/** The `type:name` keys written in an element file's text, read without parsing it. */
export function writtenKeys(text) {
  const keys = [];
  let type = null;
  for (const match of text.matchAll(WRITTEN)) {
    if (match[1] !== undefined) {
      if (!MEMBER_KEYS.has(match[1])) type = match[1];
    } else if (type !== null) keys.push(`${type}:${match[2]}`);
  }
  return keys;
}

/** Everything the rules look up more than once, computed from the model once per run. */
export class Context {
  constructor(tessaly, model) {
    this.tessaly = tessaly;
    this.model = model;
    this.directoryEntries = new Map();
    this.directoryKeys = new Map();
    this.rootKeys = new Map();
    this.rootBaseKeys = new Map();
    this.views = new Map();
    this.directoryFirst = new Map();
    /** The directories that define a key twice (found by `keys`). */
    this.repeating = new Set();
  }

  /** Paths in messages: relative to the workspace folder. */
  relative(fsPath) {
    return path.relative(this.model.root, fsPath) || '.';
  }

  entryLocation(entry, part = 'name') {
    const { file } = entry;
    const from = part === 'name' ? entry.nameStart : entry.valueStart;
    const to = part === 'name' ? entry.nameEnd : entry.valueEnd;
    const start = file.locate(from);
    // A string token holds no line break: it ends on its own line.
    if (part === 'name' || entry.isString) {
      return { fsPath: file.fsPath, line: start.line, column: start.column, endLine: start.line, endColumn: start.column + (to - from) };
    }
    const end = file.locate(to);
    return { fsPath: file.fsPath, line: start.line, column: start.column, endLine: end.line, endColumn: end.column };
  }

  where(entry) {
    const at = entry.file.locate(entry.nameStart);
    return `${this.relative(entry.file.fsPath)}:${at.line}:${at.column}`;
  }

  /** The entries of every element file of a directory, in file order. */
  entries(directory) {
    let list = this.directoryEntries.get(directory);
    if (!list) {
      list = [];
      for (const file of directory.elementFiles) for (const entry of file.entries) list.push(entry);
      this.directoryEntries.set(directory, list);
    }
    return list;
  }

  /**
   * The keys a directory defines: its entries and its file resources, and the names written in its
   * element files that do not parse (a broken file is reported once; what it means to define still
   * counts, or every use of it would be reported too).
   */
  keys(directory) {
    let keys = this.directoryKeys.get(directory);
    if (!keys) {
      keys = new Set();
      const entries = this.entries(directory);
      for (const entry of entries) keys.add(entry.key);
      if (keys.size < entries.length) this.repeating.add(directory);
      for (const file of directory.files ?? []) keys.add(file.key);
      for (const file of directory.elementFiles) if (file.error) for (const key of writtenKeys(file.content)) keys.add(key);
      this.directoryKeys.set(directory, keys);
    }
    return keys;
  }

  /** Whether two entries of a directory have the same key. */
  repeatsKey(directory) {
    this.keys(directory);
    return this.repeating.has(directory);
  }

  /**
   * The keys of what a resource root defines (or only its base directories), as the sets of its
   * directories: a lookup asks each (a root has a dozen directories; a union of them would cost a copy
   * of every key of the workspace).
   */
  keySets(root, onlyBase) {
    const cache = onlyBase ? this.rootBaseKeys : this.rootKeys;
    let sets = cache.get(root);
    if (!sets) {
      sets = root.directories.filter((d) => !onlyBase || d.kind === 'base').map((d) => this.keys(d));
      cache.set(root, sets);
    }
    return sets;
  }

  /** Whether any of the products sees something with this key (in base only, when asked). */
  seen(products, key, onlyBase = false) {
    for (const product of products) {
      for (const root of product.visibleRoots ?? product.resourceRoots) if (hasAny(this.keySets(root, onlyBase), key)) return true;
    }
    return false;
  }

  /**
   * The roots that the products owning or seeing `root` see, `root` first: where the base and the
   * fallbacks of its entries may be.
   */
  view(root) {
    let roots = this.views.get(root);
    if (!roots) {
      const set = new Set([root]);
      // AppScope's product sees the modules' roots for its own references only: it lends a module's
      // root neither the other modules' translations nor their bases.
      const lenders = (root.viewers ?? []).filter((p) => !p.module.isAppScope || p.resourceRoots.includes(root));
      for (const product of [...root.products, ...lenders]) {
        for (const seen of product.visibleRoots ?? product.resourceRoots) set.add(seen);
      }
      roots = [...set];
      this.views.set(root, roots);
    }
    return roots;
  }

  /** The first entry of each key of a directory. */
  firstEntries(directory) {
    let first = this.directoryFirst.get(directory);
    if (!first) {
      first = new Map();
      for (const entry of this.entries(directory)) if (!first.has(entry.key)) first.set(entry.key, entry);
      this.directoryFirst.set(directory, first);
    }
    return first;
  }

  /** The first base entry of a key in the view of a root. */
  baseEntry(root, key) {
    for (const seen of this.view(root)) {
      for (const directory of seen.directories) {
        if (directory.kind !== 'base') continue;
        const found = this.firstEntries(directory).get(key);
        if (found) return found;
      }
    }
    return null;
  }

  /** Every reference of the workspace, each with where it was written. */
  *references() {
    for (const source of this.model.sourceFiles.values()) {
      for (const reference of source.references) yield { source, reference };
    }
    for (const source of this.model.resourceJson.values()) {
      for (const reference of source.references) yield { source, reference };
    }
  }
}

/** The bit of each language (by its index) whose status is MISSING. */
function lackingMask(status) {
  let mask = 0;
  for (let i = 0; i < status.length; i++) if (status[i] === MISSING) mask |= 1 << i;
  return mask;
}

/** Whether any of the sets has the key. */
function hasAny(sets, key) {
  for (const set of sets) if (set.has(key)) return true;
  return false;
}

const NO_REFERENCES = Object.freeze([]);

/** The references an entry's value makes: the value itself, or the texts of an array or object value. */
function valueReferences(entry) {
  let found = NO_REFERENCES;
  const look = (text) => {
    const match = text.startsWith('$') ? VALUE_REFERENCE.exec(text) : null;
    if (match) (found === NO_REFERENCES ? (found = []) : found).push({ text, type: match[1], name: match[2] });
  };
  if (entry.isString) look(entry.value);
  else for (const text of textsOf(entry.value)) look(text);
  return found;
}

function* allDirectories(model) {
  for (const root of model.resourceRoots.values()) yield* root.directories;
}

/** The message of a missing translation, given the list of the directories that lack it. */
const untranslatedMessage = (entry, list) => flat`${entry.type} '${entry.name}' has no translation in ${list}`;

/** The message of an extra translation, given the name of its directory. */
const baselessMessage = (entry, directory) =>
  flat`${entry.type} '${entry.name}' is defined in ${directory} but not in base, so devices without that qualifier get nothing`;

const TEXT_OF = (entry) => (entry.isString ? entry.value : textsOf(entry.value).join(' '));

export const RULES = [
  {
    id: 'duplicate-entry',
    severity: 'error',
    description: 'The same element type and name is defined twice in one resource directory.',
    help:
      'Only one of the definitions is used, and which one is not under your control. Remove one of them, ' +
      'or rename it if both are needed.',
    run(ctx, report) {
      for (const directory of allDirectories(ctx.model)) {
        if (!ctx.repeatsKey(directory)) continue;
        const first = new Map();
        for (const entry of ctx.entries(directory)) {
          const earlier = first.get(entry.key);
          if (!earlier) {
            first.set(entry.key, entry);
            continue;
          }
          report({
            message: flat`${entry.type} '${entry.name}' is defined twice in ${directory.name}: first at ${ctx.where(earlier)}`,
            location: ctx.entryLocation(entry),
            related: [{ ...ctx.entryLocation(earlier), message: 'first definition' }],
            subject: { entry, earlier },
          });
        }
      }
    },
  },
  {
    id: 'invalid-element-file',
    severity: 'error',
    description: 'An element file is not valid JSON.',
    help: 'The build rejects the file. Fix the syntax at the position given.',
    run(ctx, report) {
      for (const file of ctx.model.elementFiles.values()) {
        if (!file.error) continue;
        const { line, column, message } = file.error;
        report({
          message: `${path.basename(file.fsPath)} ${line === null ? message : `is not valid JSON: ${message}`}`,
          location: { fsPath: file.fsPath, line, column, endLine: line, endColumn: column },
        });
      }
    },
  },
  {
    id: 'invalid-resource-directory',
    severity: 'warning',
    description:
      'A folder in a resource root that is neither base, rawfile or resfile nor a qualifier name this tool reads.',
    help:
      'A name that differs from a qualifier name only in letter case (en_us for en_US) is a warning: rename it. ' +
      'Any other such folder is a note, since build tools accept names this tool does not know; its entries ' +
      'are not checked.',
    run(ctx, report) {
      for (const root of ctx.model.resourceRoots.values()) {
        for (const folder of root.skippedFolders) {
          const suggestion = suggestDirectoryName(ctx.tessaly, folder.name);
          const caseOnly = suggestion !== null && suggestion.toLowerCase() === folder.name.toLowerCase();
          const location = { fsPath: folder.fsPath, line: null, column: null, endLine: null, endColumn: null };
          if (caseOnly) {
            report({
              message: `'${folder.name}' in ${ctx.relative(root.fsPath)} is no resource directory name; did you mean '${suggestion}'?`,
              location,
              subject: { folder, suggestion },
            });
            continue;
          }
          report({
            severity: 'note',
            message:
              `'${folder.name}' in ${ctx.relative(root.fsPath)} is not a qualifier name this tool reads, so its entries ` +
              'are not checked' +
              (suggestion ? ` (the nearest name it reads is '${suggestion}')` : ''),
            location,
            subject: { folder, suggestion },
          });
        }
      }
    },
  },
  {
    id: 'missing-translation',
    severity: 'warning',
    description:
      'A text entry of base that a language lacks: no directory of that language that a device falls back to has it.',
    help:
      'Devices set to that language show the base text. Add the entry to the language directory, or mark it ' +
      '"attr": { "translatable": false }. A directory with more qualifiers (ar-wearable, en_US) inherits from ' +
      'the less specific ones (ar, en), and a language directory that defines no entry of a type is not asked ' +
      'to translate that type.',
    run(ctx, report) {
      for (const root of ctx.model.resourceRoots.values()) {
        // The directories to name, by which of the root's languages lack an entry: the same few sets recur.
        const byLacking = new Map();
        for (const { entry, languages, status } of translationStatus(ctx, root)) {
          if (!status.includes(MISSING)) continue;
          const which = languages.length <= 30 ? lackingMask(status) : status.map((s) => (s === MISSING ? 1 : 0)).join('');
          let named = byLacking.get(which);
          if (named === undefined) {
            const lacking = languages.filter((_, i) => status[i] === MISSING);
            // A directory whose fallback lacks the entry too is not named: the fallback is.
            const directories = lacking
              .filter((l) => !lacking.some((o) => o !== l && fallsBackTo(l.directory, o.directory)))
              .map((l) => l.directory);
            named = directories.length === 0 ? null : { directories, list: nameList(directories.map((d) => d.name)) };
            byLacking.set(which, named);
          }
          if (named === null) continue;
          report.entry(
            untranslatedMessage,
            named.list,
            ctx.entryLocation(entry),
            entry,
            'directories',
            named.directories,
          );
        }
      }
    },
  },
  {
    id: 'extra-translation',
    severity: 'warning',
    description: 'An entry is defined in a qualifier directory but in no base directory the product sees.',
    help:
      'Devices without that qualifier get nothing for it. Add the entry to base, or remove it if it is left over.',
    run(ctx, report) {
      for (const root of ctx.model.resourceRoots.values()) {
        // The keys of the base directories of each root of the view (two roots, as a rule), asked in turn.
        const bases = ctx.view(root).flatMap((seen) => ctx.keySets(seen, true));
        const base = root.directories.find((d) => d.kind === 'base') ?? null;
        for (const directory of root.directories) {
          if (directory.kind !== 'qualifier') continue;
          for (const entry of ctx.entries(directory)) {
            if (hasAny(bases, entry.key)) continue;
            report.entry(
              baselessMessage,
              directory.name,
              ctx.entryLocation(entry),
              entry,
              'base',
              base,
            );
          }
        }
      }
    },
  },
  {
    id: 'ignored-module',
    severity: 'warning',
    description: "A module that the project's modules list names cannot be read.",
    help:
      'Everything in that module is left out of the workspace. Give the module folder a build-profile.json5 ' +
      'that is a JSON5 object, fix the srcPath, or remove the entry from the list.',
    run(ctx, report) {
      for (const project of ctx.model.projects) {
        for (const ignored of project.ignoredModules) {
          const label = ignored.name ? `module '${ignored.name}'` : `module entry ${ignored.srcPath ?? ''}`.trim();
          const folder = ignored.srcPath === null ? '' : ` (${ctx.relative(ignored.fsPath)})`;
          report({
            message: `${label}${folder} is not loaded: ${ignored.reason}; everything under it is ignored`,
            location: {
              fsPath: project.buildProfile.fsPath,
              line: ignored.at?.line ?? null,
              column: ignored.at?.column ?? null,
              endLine: ignored.at?.line ?? null,
              endColumn: ignored.at?.column ?? null,
            },
          });
        }
      }
    },
  },
  {
    id: 'unknown-reference',
    severity: 'error',
    description: 'A reference names nothing that the product sees: no element entry, no media or other file.',
    help:
      'The lookup fails at run time. Fix the name, or add the entry to base. A product sees its own resources, ' +
      'those of the modules it depends on and the AppScope resources. References of the system namespace ' +
      '(sys.<type>.<name>, $<namespace>:<type>:<name>) and references inside comments are not checked.',
    run(ctx, report) {
      for (const { source, reference } of ctx.references()) {
        if (ctx.seen(source.products, keyOf(reference.type, reference.name))) continue;
        const at = source.locate(reference.index);
        const text = source.text.slice(reference.index, reference.index + reference.length);
        report({
          message: flat`${text} names no ${reference.type} entry of ${productNames(source.products)}`,
          location: { fsPath: source.fsPath, ...at, endLine: at.line, endColumn: at.column + reference.length },
          subject: { type: reference.type, name: reference.name, products: source.products },
        });
      }
      for (const file of ctx.model.elementFiles.values()) {
        const products = file.directory?.root.products ?? [];
        for (const entry of file.entries) {
          for (const found of valueReferences(entry)) {
            if (ctx.seen(products, keyOf(found.type, found.name))) continue;
            const location = ctx.entryLocation(entry, 'value');
            const inner = entry.isString ? { column: location.column + 1, endColumn: location.endColumn - 1 } : {};
            report({
              message: flat`${found.text} names no ${found.type} entry of ${productNames(products)}`,
              location: { ...location, ...inner },
              subject: { type: found.type, name: found.name, products },
            });
          }
        }
      }
    },
  },
  {
    id: 'unused-entry',
    severity: 'warning',
    enabled: false,
    description: 'An entry of base that no source or JSON file of the workspace refers to.',
    help:
      'Off unless asked for with --rule unused-entry, because entries can be reached in ways no scan sees ' +
      '(names built at run time, other tools). Remove the entry if it is really unused.',
    run(ctx, report) {
      const used = new Set();
      for (const { reference } of ctx.references()) used.add(keyOf(reference.type, reference.name));
      for (const file of ctx.model.elementFiles.values()) {
        for (const entry of file.entries) for (const found of valueReferences(entry)) used.add(keyOf(found.type, found.name));
      }
      for (const directory of allDirectories(ctx.model)) {
        if (directory.kind !== 'base') continue;
        for (const entry of ctx.entries(directory)) {
          if (used.has(entry.key)) continue;
          report({
            message: flat`${entry.type} '${entry.name}' is not used: no app.${entry.type}.${entry.name} or $${entry.type}:${entry.name} in the workspace`,
            location: ctx.entryLocation(entry),
          });
        }
      }
    },
  },
  {
    id: 'placeholder-mismatch',
    severity: 'warning',
    description: 'A translation formats an argument other than its base text does, or one the base text has not.',
    help:
      'Formatting the translation with the arguments meant for the base text garbles or fails on them. Use the ' +
      'conversions of the base text (%s, %d, %f, numbered %1$s; %% is a literal per cent sign). A translation ' +
      'may leave an argument out: plural forms of many languages spell the number out.',
    run(ctx, report) {
      for (const root of ctx.model.resourceRoots.values()) {
        for (const directory of root.directories) {
          if (directory.kind !== 'qualifier') continue;
          for (const entry of ctx.entries(directory)) {
            if (!TEXT_TYPES.has(entry.type)) continue;
            const translated = entry.isString ? [entry.value] : textsOf(entry.value);
            if (!translated.some((t) => t.includes('%'))) continue;
            const original = ctx.baseEntry(root, entry.key);
            if (!original) continue;
            const differences = new Set();
            // A plural's base: the form with the most arguments (its "other" form, as a rule).
            const base = original.isString
              ? original.value
              : textsOf(original.value).reduce((a, b) => (placeholders(b).size > placeholders(a).size ? b : a), '');
            for (const text of translated) {
              if (text === '') continue;
              for (const difference of placeholderDifferences(base, text)) {
                if (!difference.endsWith(' is missing')) differences.add(difference);
              }
            }
            if (differences.size === 0) continue;
            report({
              message: flat`${entry.type} '${entry.name}' in ${directory.name} has other placeholders than in base: ${[...differences].join(', ')}`,
              location: ctx.entryLocation(entry, 'value'),
              related: [{ ...ctx.entryLocation(original, 'value'), message: 'base text' }],
            });
          }
        }
      }
    },
  },
  {
    id: 'empty-value',
    severity: 'warning',
    description: 'A translation left empty where the base has text, or an entry of another type with an empty value.',
    help:
      'Devices show nothing for it. Give it a value, or remove the entry so that the base text is used. An ' +
      'empty text in base is taken as meant.',
    run(ctx, report) {
      for (const file of ctx.model.elementFiles.values()) {
        const directory = file.directory;
        for (const entry of file.entries) {
          if (entry.value !== '') continue;
          if (TEXT_TYPES.has(entry.type)) {
            if (!directory || directory.kind !== 'qualifier') continue;
            const original = ctx.baseEntry(directory.root, entry.key);
            if (!original || TEXT_OF(original).trim() === '') continue;
          }
          report({
            message: TEXT_TYPES.has(entry.type)
              ? flat`${entry.type} '${entry.name}' is empty in ${directory.name} where base has text`
              : flat`${entry.type} '${entry.name}' has an empty value`,
            location: ctx.entryLocation(entry, 'value'),
            subject: { entry, base: directory?.kind === 'qualifier' ? ctx.baseEntry(directory.root, entry.key) : null },
          });
        }
      }
    },
  },
];

function productNames(products) {
  if (products.length === 0) return 'any product';
  const names = products.map((p) => `${p.module.name || '(unnamed)'}/${p.name || '(unnamed)'}`);
  return `product ${[...new Set(names)].join(', ')}`;
}

export const RULE_IDS = RULES.map((r) => r.id);

/** The rules that run: the default ones, plus `enable`, minus `disable`. Unknown ids throw a RangeError. */
export function selectRules({ enable = [], disable = [] } = {}) {
  for (const id of [...enable, ...disable]) {
    if (!RULE_IDS.includes(id)) throw new RangeError(`unknown rule '${id}'; the rules are ${RULE_IDS.join(', ')}`);
  }
  return RULES.filter((r) => (r.enabled !== false || enable.includes(r.id)) && !disable.includes(r.id));
}

/** The findings sorted by file (path order), line, column and rule id, stably. */
function sortFindings(findings) {
  // Keys as numbers, so that the sort compares numbers and not long paths: each path is numbered when
  // first met (a rule reports the entries of one file one after the other), then by its rank.
  const paths = [];
  const fileOf = new Map();
  let lastPath = null;
  let last = 0;
  const ruleOf = new Map(RULE_IDS.map((id) => [id, id]).sort(([a], [b]) => (a < b ? -1 : 1)).map(([id], i) => [id, i]));
  const n = findings.length;
  const file = new Uint32Array(n);
  const line = new Float64Array(n);
  const column = new Float64Array(n);
  const rule = new Uint32Array(n);
  for (let i = 0; i < n; i++) {
    const { location } = findings[i];
    if (location.fsPath !== lastPath) {
      lastPath = location.fsPath;
      last = fileOf.get(lastPath);
      if (last === undefined) {
        last = paths.length;
        paths.push(lastPath);
        fileOf.set(lastPath, last);
      }
    }
    file[i] = last;
    line[i] = location.line ?? 0;
    column[i] = location.column ?? 0;
    rule[i] = ruleOf.get(findings[i].ruleId) ?? 0;
  }
  const rankOf = new Map([...paths].sort().map((fsPath, at) => [fsPath, at]));
  const rank = Uint32Array.from(paths, (fsPath) => rankOf.get(fsPath));
  // Where each file's findings begin in the order (a counting sort by file keeps the findings' order).
  const begin = new Uint32Array(paths.length + 1);
  for (let i = 0; i < n; i++) begin[(file[i] = rank[file[i]]) + 1]++;
  for (let k = 0; k < paths.length; k++) begin[k + 1] += begin[k];
  const order = new Uint32Array(n);
  const next = begin.slice(0, paths.length);
  for (let i = 0; i < n; i++) order[next[file[i]]++] = i;
  // Then each file's findings by line, column, rule and their order; most come in that order already.
  const before = (a, b) => line[a] - line[b] || column[a] - column[b] || rule[a] - rule[b] || a - b;
  for (let k = 0; k < paths.length; k++) {
    const from = begin[k];
    const to = begin[k + 1];
    let sorted = true;
    for (let i = from + 1; sorted && i < to; i++) sorted = before(order[i - 1], order[i]) < 0;
    if (!sorted) order.subarray(from, to).sort(before);
  }
  const result = new Array(n);
  for (let i = 0; i < n; i++) result[i] = findings[order[i]];
  return result;
}

const NO_RELATED = Object.freeze([]);

/**
 * One finding: { ruleId, severity, message, location, related }, and `subject`, what a fix needs (the
 * entry, the directories, the products), read through the prototype, so that a finding serialises (and
 * spreads) as the reports write it. (A private field, not a side table: a weak map of half a million
 * findings costs the collector more than the findings do.)
 */
class Finding {
  constructor(ruleId, severity, message, location, related) {
    this.ruleId = ruleId;
    this.severity = severity;
    this.message = message;
    this.location = location;
    this.related = related;
  }

  get subject() {
    return undefined;
  }
}

/** A finding with the subject its rule gave. */
class SubjectFinding extends Finding {
  #subject;
  constructor(ruleId, severity, message, location, related, subject) {
    super(ruleId, severity, message, location, related);
    this.#subject = subject;
  }

  get subject() {
    return this.#subject;
  }
}

/**
 * The subject { entry, <name>: other } of a finding about one entry (the entry's base, or the
 * directories that lack it). An array given as `other` is copied into it, so that a fix may change it.
 */
function entrySubject(entry, name, other) {
  return { entry, [name]: Array.isArray(other) ? [...other] : other };
}

/**
 * A finding about one entry, whose subject (entrySubject) is made when first asked for: the rules that
 * report entries report hundreds of thousands of them, and few findings are ever asked what a fix needs.
 */
class EntryFinding extends Finding {
  #entry;
  #name;
  #other;
  #subject = undefined;
  constructor(ruleId, severity, message, location, entry, name, other) {
    super(ruleId, severity, message, location, NO_RELATED);
    this.#entry = entry;
    this.#name = name;
    this.#other = other;
  }

  get subject() {
    return (this.#subject ??= entrySubject(this.#entry, this.#name, this.#other));
  }
}

/**
 * The same finding for a caller that only writes the findings out (the command line): its message is
 * made each time it is read, by `make(entry, argument)`, and is no own property. Half a million messages
 * made while the rules run would live until the last of them is written, and the collector would copy
 * each of them on the way; made as each is written, each is gone at once.
 */
class DeferredEntryFinding {
  #make;
  #argument;
  #entry;
  #name;
  #other;
  #subject = undefined;
  constructor(ruleId, severity, make, argument, location, entry, name, other) {
    this.ruleId = ruleId;
    this.severity = severity;
    this.location = location;
    this.related = NO_RELATED;
    this.#make = make;
    this.#argument = argument;
    this.#entry = entry;
    this.#name = name;
    this.#other = other;
  }

  get message() {
    return this.#make(this.#entry, this.#argument);
  }

  get subject() {
    return (this.#subject ??= entrySubject(this.#entry, this.#name, this.#other));
  }
}

/**
 * Runs rules over a workspace model.
 * @param {object} tessaly the loaded module
 * @param {object} model from gatherWorkspace
 * @param {{ rules?: object[], context?: Context, deferMessages?: boolean }} [options] the rules to run
 *   (default: selectRules()), the context to run them in when the caller keeps one (a report measures
 *   coverage in the same one), and whether the messages of the findings about entries are made only when
 *   read (for a caller that reads each once, to write it: then they are getters, not own properties)
 * @returns {object[]} the findings, sorted by file, line and column
 */
export function check(tessaly, model, { rules = selectRules(), context = new Context(tessaly, model), deferMessages = false } = {}) {
  const ctx = context;
  const findings = [];
  for (const rule of rules) {
    const report = ({ message, location, related = NO_RELATED, severity = rule.severity, subject }) => {
      findings.push(
        subject === undefined
          ? new Finding(rule.id, severity, message, location, related)
          : new SubjectFinding(rule.id, severity, message, location, related, subject),
      );
    };
    // What the rules that report many entries call: a finding at `location` with the message
    // make(entry, argument), whose subject is entrySubject(entry, name, other).
    report.entry = deferMessages
      ? (make, argument, location, entry, name, other) => {
          findings.push(new DeferredEntryFinding(rule.id, rule.severity, make, argument, location, entry, name, other));
        }
      : (make, argument, location, entry, name, other) => {
          findings.push(new EntryFinding(rule.id, rule.severity, make(entry, argument), location, entry, name, other));
        };
    rule.run(ctx, report);
  }
  return sortFindings(findings);
}

/** The findings located in one file (or folder), for a host that shows them per document. */
export function findingsFor(findings, fsPath) {
  return findings.filter((f) => f.location.fsPath === fsPath);
}
