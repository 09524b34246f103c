// The check rules. Each rule has a stable id, a severity and texts for people; `check` runs the rules
// over a workspace model (model.mjs) and returns their findings.
//
// A finding: { ruleId, severity, message, location, related } where location is
// { fsPath, line, column, endLine, endColumn } (1-based, columns in code points; line and column are null
// for a folder or a file as a whole) and related lists the other places a message names.
import path from 'node:path';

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

const keyOf = (type, name) => `${type}:${name}`;

/** Everything the rules look up more than once, computed from the model once per run. */
class Context {
  constructor(tessaly, model) {
    this.tessaly = tessaly;
    this.model = model;
    this.directoryEntries = new Map();
    this.directoryKeys = new Map();
    this.rootKeys = new Map();
    this.rootBaseKeys = new Map();
  }

  /** Paths in messages: relative to the workspace folder. */
  relative(fsPath) {
    return path.relative(this.model.root, fsPath) || '.';
  }

  entryLocation(entry, part = 'name') {
    const { file } = entry;
    const start = file.locate(part === 'name' ? entry.nameStart : entry.valueStart);
    const end = file.locate(part === 'name' ? entry.nameEnd : entry.valueEnd);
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

  keys(directory) {
    let keys = this.directoryKeys.get(directory);
    if (!keys) {
      keys = new Set();
      for (const entry of this.entries(directory)) keys.add(entry.key);
      this.directoryKeys.set(directory, keys);
    }
    return keys;
  }

  /** Keys of every entry of a resource root (or only of its base directories). */
  keysOfRoot(root, onlyBase) {
    const cache = onlyBase ? this.rootBaseKeys : this.rootKeys;
    let keys = cache.get(root);
    if (!keys) {
      keys = new Set();
      for (const directory of root.directories) {
        if (onlyBase && directory.kind !== 'base') continue;
        for (const key of this.keys(directory)) keys.add(key);
      }
      cache.set(root, keys);
    }
    return keys;
  }

  /** Whether any of the products sees an entry with this key (in base only, when asked). */
  seen(products, key, onlyBase = false) {
    for (const product of products) {
      for (const root of product.resourceRoots) if (this.keysOfRoot(root, onlyBase).has(key)) return true;
    }
    return false;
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

/** An element value that is a reference in JSON form, as element files write them. */
const VALUE_REFERENCE = /^\$([A-Za-z_]\w*):(\w+)$/;

function* allDirectories(model) {
  for (const root of model.resourceRoots.values()) yield* root.directories;
}

const hasLanguage = (directory) => directory.qualifiers.some((q) => q.type === 'LanguageCode');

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
        const first = new Map();
        for (const entry of ctx.entries(directory)) {
          const earlier = first.get(entry.key);
          if (!earlier) {
            first.set(entry.key, entry);
            continue;
          }
          report({
            message: `${entry.type} '${entry.name}' is defined twice in ${directory.name}: first at ${ctx.where(earlier)}`,
            location: ctx.entryLocation(entry),
            related: [{ ...ctx.entryLocation(earlier), message: 'first definition' }],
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
    severity: 'error',
    description:
      'A folder in a resource root is neither base, rawfile or resfile nor a qualifier name, so every lookup skips it.',
    help:
      'Rename the folder to a qualifier name such as zh_CN, en_US-dark or mcc460_mnc00 (language_region first, ' +
      'then orientation, device type, colour mode and density, joined with "-"), or move it out of the resource root.',
    run(ctx, report) {
      for (const root of ctx.model.resourceRoots.values()) {
        for (const folder of root.skippedFolders) {
          const suggestion = suggestDirectoryName(ctx.tessaly, folder.name);
          report({
            message:
              `'${folder.name}' in ${ctx.relative(root.fsPath)} is no resource directory name, so every lookup skips it` +
              (suggestion ? `; did you mean '${suggestion}'?` : ''),
            location: { fsPath: folder.fsPath, line: null, column: null, endLine: null, endColumn: null },
          });
        }
      }
    },
  },
  {
    id: 'missing-translation',
    severity: 'warning',
    description:
      'A text entry of base is missing from a language directory that defines entries of that type.',
    help:
      'Devices set to that language show the base text. Add the entry to the language directory; where the base ' +
      'text is meant for every language, move the entry out of that type or disable the rule with --disable.',
    run(ctx, report) {
      for (const root of ctx.model.resourceRoots.values()) {
        const languages = root.directories
          .filter((d) => d.kind === 'qualifier' && hasLanguage(d))
          .map((directory) => {
            const types = new Set();
            for (const entry of ctx.entries(directory)) types.add(entry.type);
            return { directory, keys: ctx.keys(directory), types };
          });
        if (languages.length === 0) continue;
        for (const base of root.directories.filter((d) => d.kind === 'base')) {
          const done = new Set();
          for (const entry of ctx.entries(base)) {
            const { key } = entry;
            if (!TEXT_TYPES.has(entry.type) || done.has(key)) continue;
            done.add(key);
            let lacking = null;
            for (const l of languages) {
              if (l.types.has(entry.type) && !l.keys.has(key)) (lacking ??= []).push(l);
            }
            if (lacking === null) continue;
            report({
              message: `${entry.type} '${entry.name}' has no translation in ${lacking.map((l) => l.directory.name).join(', ')}`,
              location: ctx.entryLocation(entry),
            });
          }
        }
      }
    },
  },
  {
    id: 'extra-translation',
    severity: 'warning',
    description: 'An entry is defined in a qualifier directory but not in base.',
    help:
      'Devices without that qualifier get nothing for it. Add the entry to base, or remove it if it is left over.',
    run(ctx, report) {
      for (const root of ctx.model.resourceRoots.values()) {
        for (const directory of root.directories) {
          if (directory.kind !== 'qualifier') continue;
          for (const entry of ctx.entries(directory)) {
            if (ctx.seen(root.products, entry.key, true)) continue;
            report({
              message:
                `${entry.type} '${entry.name}' is defined in ${directory.name} but not in base, ` +
                'so devices without that qualifier get nothing',
              location: ctx.entryLocation(entry),
            });
          }
        }
      }
    },
  },
  {
    id: 'ignored-module',
    severity: 'warning',
    description: "A module that the project's modules list names cannot be loaded.",
    help:
      'Everything in that module is left out of the workspace. Give the module folder a build-profile.json5 ' +
      'with a "targets" array, fix the srcPath, or remove the entry from the list.',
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
    description: 'A reference names no entry of any resource directory the product sees.',
    help:
      'The lookup fails at run time. Fix the name, or add the entry to base. References of the system ' +
      'namespace (sys.<type>.<name>, $<namespace>:<type>:<name>) are not checked.',
    run(ctx, report) {
      for (const { source, reference } of ctx.references()) {
        if (ctx.seen(source.products, keyOf(reference.type, reference.name))) continue;
        const at = source.locate(reference.index);
        const text = source.text.slice(reference.index, reference.index + reference.length);
        report({
          message: `${text} names no ${reference.type} entry of ${productNames(source.products)}`,
          location: { fsPath: source.fsPath, ...at, endLine: at.line, endColumn: at.column + reference.length },
        });
      }
      for (const file of ctx.model.elementFiles.values()) {
        const products = file.directory?.root.products ?? [];
        for (const entry of file.entries) {
          const match = entry.value.startsWith('$') ? VALUE_REFERENCE.exec(entry.value) : null;
          if (!match || ctx.seen(products, keyOf(match[1], match[2]))) continue;
          const location = ctx.entryLocation(entry, 'value');
          report({
            message: `${entry.value} names no ${match[1]} entry of ${productNames(products)}`,
            location: { ...location, column: location.column + 1, endColumn: location.endColumn - 1 },
          });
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
        for (const entry of file.entries) {
          const match = entry.value.startsWith('$') ? VALUE_REFERENCE.exec(entry.value) : null;
          if (match) used.add(keyOf(match[1], match[2]));
        }
      }
      for (const directory of allDirectories(ctx.model)) {
        if (directory.kind !== 'base') continue;
        for (const entry of ctx.entries(directory)) {
          if (used.has(entry.key)) continue;
          report({
            message: `${entry.type} '${entry.name}' is not used: no app.${entry.type}.${entry.name} or $${entry.type}:${entry.name} in the workspace`,
            location: ctx.entryLocation(entry),
          });
        }
      }
    },
  },
  {
    id: 'placeholder-mismatch',
    severity: 'warning',
    description: 'A translated string has other format placeholders than its base string.',
    help:
      'Formatting the translation with the arguments meant for the base text drops, repeats or garbles them. ' +
      'Use the placeholders of the base text (%s, %d, %f, numbered %1$s; %% is a literal per cent sign).',
    run(ctx, report) {
      for (const root of ctx.model.resourceRoots.values()) {
        const base = new Map();
        for (const directory of root.directories) {
          if (directory.kind !== 'base') continue;
          for (const entry of ctx.entries(directory)) {
            if (entry.type === 'string' && !base.has(entry.name)) base.set(entry.name, entry);
          }
        }
        for (const directory of root.directories) {
          if (directory.kind !== 'qualifier') continue;
          for (const entry of ctx.entries(directory)) {
            const original = entry.type === 'string' ? base.get(entry.name) : undefined;
            // Neither text has a per cent sign: no placeholders to compare.
            if (!original || (!entry.value.includes('%') && !original.value.includes('%'))) continue;
            const differences = placeholderDifferences(original.value, entry.value);
            if (differences.length === 0) continue;
            report({
              message: `string '${entry.name}' in ${directory.name} has other placeholders than in base: ${differences.join(', ')}`,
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
    description: 'An entry whose value is the empty text.',
    help: 'Devices show nothing for it. Give it a value, or remove the entry so that the base text is used.',
    run(ctx, report) {
      for (const file of ctx.model.elementFiles.values()) {
        for (const entry of file.entries) {
          if (entry.value !== '') continue;
          report({
            message: `${entry.type} '${entry.name}' has an empty value`,
            location: ctx.entryLocation(entry, 'value'),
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

function compareFindings(a, b) {
  if (a.location.fsPath !== b.location.fsPath) return a.location.fsPath < b.location.fsPath ? -1 : 1;
  return (
    (a.location.line ?? 0) - (b.location.line ?? 0) ||
    (a.location.column ?? 0) - (b.location.column ?? 0) ||
    (a.ruleId < b.ruleId ? -1 : a.ruleId > b.ruleId ? 1 : 0)
  );
}

/**
 * Runs rules over a workspace model.
 * @param {object} tessaly the loaded module
 * @param {object} model from gatherWorkspace
 * @param {{ rules?: object[] }} [options] the rules to run (default: selectRules())
 * @returns {object[]} the findings, sorted by file, line and column
 */
export function check(tessaly, model, { rules = selectRules() } = {}) {
  const ctx = new Context(tessaly, model);
  const findings = [];
  for (const rule of rules) {
    rule.run(ctx, ({ message, location, related = [] }) =>
      findings.push({ ruleId: rule.id, severity: rule.severity, message, location, related }),
    );
  }
  return findings.sort(compareFindings);
}

/** The findings located in one file (or folder), for a host that shows them per document. */
export function findingsFor(findings, fsPath) {
  return findings.filter((f) => f.location.fsPath === fsPath);
}
