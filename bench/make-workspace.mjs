// Writes a generated workspace of application projects for benchmarks, fuzz seeds and tests: the same
// tree, byte for byte, for the same options and seed. Plain Node.js, no dependencies.
//
//   node bench/make-workspace.mjs OUT_DIR [--preset small|medium|large|huge] [--seed N]
//        [--projects N] [--modules N] [--targets N] [--qualifiers N] [--files N] [--entries N]
//        [--noise N] [--force] [--quiet]
//
// The options after --preset override its values. --force replaces an OUT_DIR that this script wrote
// before (one holding its manifest) and nothing else. At the end the script writes the manifest
// OUT_DIR/.workspace.json (a hidden file, so a scan prunes it) and prints its figures; the last line,
// "summary: key=value ...", is meant for scripts.
//
// The manifest holds
//   stats:    what is on disk: files, directories, links, bytes, and what a walk from OUT_DIR that
//             prunes node_modules, oh_modules and every name beginning with "." and enters no link
//             yields: `walked` (entries, OUT_DIR included) and `walkedBuildProfiles` (regular files
//             named build-profile.json5 among them);
//   expected: what the module finds: projects, modules, products, and per product the resource roots
//             that exist, their resource directories, element directories, element files and entries
//             (a resource root that two products share counts for each).
//
// What it writes, besides the counted tree: JSON5 build profiles with comments, trailing commas,
// unquoted keys, single quotes and hexadecimal numbers; modules named through ./, a trailing slash, ..
// and a folder outside the project; module entries that give no module (a missing folder, a profile
// without targets, no srcPath); targets with their own source and resource folders (one of them
// missing); qualifier directories and directories whose names do not qualify; element files with
// non-ASCII text, characters outside the BMP, escapes and values that are not strings; files in element
// folders that are not element files; and noise a scan prunes or ignores: node_modules and oh_modules
// trees with profiles of their own, hidden folders, build output, invalid build profiles, links (to a
// project, to a profile, dangling, a loop).
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

export const PRESETS = {
  small: { projects: 3, modules: 3, targets: 3, qualifiers: 5, files: 4, entries: 12, noise: 40, seed: 1 },
  medium: { projects: 8, modules: 4, targets: 4, qualifiers: 8, files: 7, entries: 60, noise: 12000, seed: 1 },
  large: { projects: 24, modules: 5, targets: 4, qualifiers: 10, files: 10, entries: 120, noise: 100000, seed: 1 },
  huge: { projects: 40, modules: 5, targets: 4, qualifiers: 10, files: 10, entries: 40, noise: 600000, seed: 1 },
};

const OPTION_HELP = {
  projects: 'number of projects (every fourth one nested in the one before)',
  modules: 'most modules per project (each project has 1 to N)',
  targets: 'most targets per module (default, then pro, test, lite, free, beta)',
  qualifiers: 'qualifier directories per resource root (besides base, rawfile and resfile)',
  files: 'element files per element folder (string, color, float, ... in that order)',
  entries: 'entries per element file (the first string.json of each project has 50 times as many)',
  noise: 'size of the noise: files of build output, node_modules and hidden folders',
  seed: 'seed of the pseudo-random choices',
};

// ---- deterministic choices --------------------------------------------------------------------------

/** A small seeded generator (mulberry32): the same seed gives the same sequence on every machine. */
function random(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (n) => Math.floor(next() * n),
    pick: (list) => list[Math.floor(next() * list.length)],
  };
}

// ---- element files ----------------------------------------------------------------------------------

const TEXTS = [
  'OK', 'Cancel', 'Settings saved', 'Delete %1$s items?', 'Grüße aus Köln', '设置已保存', 'Zurück',
  '“Quoted” – dash', 'Emoji 😀 ok', 'Line one\\nLine two', 'Say \\"hi\\"', 'Caf\\u00e9', 'Ελληνικά',
  'русский текст', 'العربية', '日本語のテキスト', '𝒳 outside the BMP',
];
export const ELEMENT_KINDS = ['string', 'color', 'float', 'integer', 'boolean', 'plural', 'strarray', 'intarray', 'pattern', 'theme'];

/**
 * One element file of `count` entries of `kind`: `{ text, entries }`, where `entries` is the number of
 * entries the module reports (those whose name and value are both strings).
 */
export function makeElementFile(kind, count, { seed = 1, lang = 'base' } = {}) {
  const rnd = random(seed);
  const items = [];
  let entries = 0;
  for (let i = 0; i < count; i++) {
    const name = `${kind}_${lang}_${i}`;
    let value;
    switch (kind) {
      case 'string':
        value = `"${rnd.pick(TEXTS)} ${i}"`; // the texts are written as JSON string contents
        break;
      case 'color':
        value = `"#${(rnd.int(0xffffff) | 0x1000000).toString(16).slice(1).toUpperCase()}"`;
        break;
      case 'float':
        value = `"${(rnd.int(4000) / 100).toFixed(2)}${rnd.pick(['vp', 'fp', 'px', ''])}"`;
        break;
      case 'integer':
        value = i % 3 === 0 ? `"${rnd.int(1000)}"` : String(rnd.int(1000)); // numbers are not reported
        break;
      case 'boolean':
        value = i % 2 === 0 ? 'true' : '"false"';
        break;
      case 'plural':
        value = `[{ "quantity": "one", "value": "%d item" }, { "quantity": "other", "value": "%d items" }]`;
        break;
      case 'strarray':
        value = `[{ "value": "${rnd.pick(['a', 'b', 'c'])}" }, { "value": "\\u00fc" }]`;
        break;
      case 'intarray':
        value = `[${rnd.int(9)}, ${rnd.int(9)}, ${rnd.int(9)}]`;
        break;
      case 'pattern':
      case 'theme':
        value = `[{ "name": "width", "value": "${rnd.int(400)}vp" }]`;
        break;
      default:
        throw new Error(`unknown element kind ${kind}`);
    }
    if (value.startsWith('"')) entries++;
    items.push(`    {\n      "name": "${name}",\n      "value": ${value}\n    }`);
  }
  return { text: `{\n  "${kind}": [\n${items.join(',\n')}\n  ]\n}\n`, entries };
}

// ---- the tree ---------------------------------------------------------------------------------------

const QUALIFIERS = [
  'en_US', 'zh_CN', 'dark', 'en_US-phone-dark', 'mcc460_mnc00', 'xxldpi', 'fr_FR', 'light', 'zh_Hans_CN',
  'tablet', 'horizontal', 'de', 'es_ES-car-ldpi', 'vertical-phone-dark-xxldpi', 'mcc310_mnc970-en_US',
];
const NOT_QUALIFIERS = ['notes', 'en_us', 'zh-CN', 'dark-phone', 'Base', 'backup'];
const EXTRA_TARGETS = ['pro', 'test', 'lite', 'free', 'beta'];

class Writer {
  constructor(root) {
    this.root = root;
    this.made = new Set();
    this.dir('.');
    // Whether the file system finds a name spelt in another case: there two names that differ only in
    // case are one folder, and the tree leaves the second out.
    const probe = path.join(root, '.case-probe');
    fs.writeFileSync(probe, '');
    this.foldsCase = fs.existsSync(path.join(root, '.CASE-PROBE'));
    fs.rmSync(probe);
  }
  dir(rel) {
    if (this.made.has(rel)) return;
    fs.mkdirSync(path.join(this.root, rel), { recursive: true });
    this.made.add(rel);
  }
  file(rel, content) {
    this.dir(path.dirname(rel));
    fs.writeFileSync(path.join(this.root, rel), content);
  }
  link(target, rel) {
    this.dir(path.dirname(rel));
    fs.symlinkSync(target, path.join(this.root, rel));
  }
}

function projectProfile(p, modules, rnd) {
  const lines = [
    `// Build profile of project ${p}.`,
    '{',
    '  app: {',
    '    /* signing is configured elsewhere */',
    '    signingConfigs: [],',
    '    products: [',
    `      { name: 'default', compatibleSdkVersion: '5.0.0(12)', runtimeOS: 'ExampleOS', versionCode: 0x${(1000 + p).toString(16)}, },`,
    '    ],',
  ];
  if (p === 0) {
    lines.push("    limits: { ratio: +1.5, max: Infinity, unknown: NaN, note: 'one line \\\n continued' },");
  }
  lines.push('  },', '  modules: [');
  for (const m of modules) {
    const fields = [];
    if (m.name !== undefined) fields.push(`name: '${m.name}'`);
    if (m.srcPath !== undefined) fields.push(`"srcPath": '${m.srcPath}'`);
    fields.push(`targets: [{ name: 'default', applyToProducts: ['default'] }]`);
    lines.push(`    { ${fields.join(', ')}, },`);
  }
  lines.push('  ],', `  // seed ${rnd.int(1e6)}`, '}', '');
  return lines.join('\n');
}

function moduleProfile(name, targets) {
  const lines = [`// Module ${name}.`, '{', "  apiType: 'stageMode',", '  buildOption: {},', '  targets: ['];
  for (const t of targets) {
    if (t === 'pro') {
      lines.push(
        "    { name: 'pro', source: { sourceRoots: ['./src/main', './src/pro'] },",
        "      resource: { directories: ['./src/main/resources', './src/pro/resources', './src/missing/resources'] } },",
      );
    } else if (t === 'lite') {
      lines.push("    { name: 'lite', resource: { directories: ['./src/lite/../lite/resources'] } },");
    } else {
      lines.push(`    { name: '${t}' },`);
    }
  }
  lines.push('  ],', '}', '');
  return lines.join('\n');
}

/** Writes one resource root; returns what the module finds in it. */
function writeResourceRoot(w, rel, options, rnd, big) {
  const found = { directories: 0, elementDirectories: 0, elementFiles: 0, entries: 0 };
  const names = ['base', ...QUALIFIERS.slice(0, options.qualifiers)];
  let first = big;
  for (const name of names) {
    found.directories++;
    // Every fourth qualifier directory has no element folder.
    if (name !== 'base' && rnd.int(4) === 0) {
      w.dir(`${rel}/${name}/media`);
      w.file(`${rel}/${name}/media/icon.txt`, 'icon\n');
      continue;
    }
    found.elementDirectories++;
    const element = `${rel}/${name}/element`;
    for (const kind of ELEMENT_KINDS.slice(0, Math.max(1, options.files))) {
      const count = first && kind === 'string' ? options.entries * 50 : options.entries;
      const made = makeElementFile(kind, count, { seed: rnd.int(1e9), lang: name });
      w.file(`${element}/${kind}.json`, made.text);
      found.elementFiles++;
      found.entries += made.entries;
    }
    first = false;
    if (name === 'base') {
      // In an element folder, but not element files.
      w.link('string.json', `${element}/linked.json`);
      w.file(`${element}/string.json5`, "{ string: [{ name: 'not_read', value: 'x' }] }\n");
      w.file(`${element}/README.md`, 'Notes about these strings.\n');
      w.dir(`${element}/archive.json`);
    }
  }
  for (const special of ['rawfile', 'resfile']) {
    found.directories++;
    w.file(`${rel}/${special}/data_${rnd.int(100)}.bin`, 'raw\n');
  }
  // Names that are not qualifiers; where case folds, those spelt like a folder above (Base, en_us) would
  // be that folder.
  const taken = new Set(names.map((name) => name.toLowerCase()));
  for (const name of NOT_QUALIFIERS) {
    if (w.foldsCase && taken.has(name.toLowerCase())) continue;
    w.file(`${rel}/${name}/element/string.json`, makeElementFile('string', 2).text);
  }
  w.file(`${rel}/base.json`, '{}\n');
  if (names.includes('en_US')) w.link('en_US', `${rel}/en_GB`);
  return found;
}

function addFound(total, found) {
  for (const key of Object.keys(found)) total[key] += found[key];
}

function writeModule(w, rel, name, options, rnd, big, expected) {
  const count = 1 + rnd.int(Math.max(1, options.targets));
  const targets = ['default', ...EXTRA_TARGETS.slice(0, count - 1)];
  w.file(`${rel}/build-profile.json5`, moduleProfile(name, targets));
  w.file(`${rel}/src/main/ets/pages/Index.ets`, `// ${name}\n@Entry\nstruct Index {}\n`);
  const main = writeResourceRoot(w, `${rel}/src/main/resources`, options, rnd, big);
  let pro = null;
  let lite = null;
  if (targets.includes('pro')) {
    w.file(`${rel}/src/pro/ets/Pro.ets`, '// pro\n');
    pro = writeResourceRoot(w, `${rel}/src/pro/resources`, { ...options, qualifiers: 2, files: 2 }, rnd, false);
  }
  if (targets.includes('lite')) lite = writeResourceRoot(w, `${rel}/src/lite/resources`, { ...options, qualifiers: 1, files: 1 }, rnd, false);
  // A target without configured folders has the conventional root src/<target>/resources (src/main for
  // default), which is reported whether or not it exists: test has one, free and beta do not.
  const none = { directories: 0, elementDirectories: 0, elementFiles: 0, entries: 0 };
  const test = targets.includes('test') ? writeResourceRoot(w, `${rel}/src/test/resources`, { ...options, qualifiers: 1, files: 1 }, rnd, false) : none;
  expected.modules++;
  for (const target of targets) {
    expected.products++;
    const roots = { default: [main], pro: [main, pro], lite: [lite], test: [test] }[target] ?? [none];
    for (const root of roots) {
      expected.resourceRoots++;
      addFound(expected, root);
    }
  }
  // Build output: many files that a walk passes through and that hold no profile.
  const outputs = Math.floor(options.noise / Math.max(1, options.projects * options.modules));
  for (let i = 0; i < outputs; i++) {
    w.file(`${rel}/build/default/intermediates/${Math.floor(i / 200)}/part_${i}.js`, `// ${i}\n`);
  }
}

const INVALID_PROFILES = {
  'syntax-error': '{ app: {}, modules: [ }',
  array: '[{ app: {}, modules: [] }]',
  'app-string': "{ app: 'x', modules: [] }",
  'modules-object': '{ app: {}, modules: {} }',
  empty: '',
  'trailing-text': '{ app: {}, modules: [] } trailing',
  'targets-only': "{ targets: [{ name: 'default' }] }",
};

function writeNoise(w, options, rnd) {
  const n = options.noise;
  // Pruned trees with profiles and element files of their own.
  const packages = Math.max(1, Math.floor(n / 40));
  for (let i = 0; i < packages; i++) {
    const pkg = `node_modules/pkg_${i}`;
    w.file(`${pkg}/package.json`, `{ "name": "pkg_${i}" }\n`);
    w.file(`${pkg}/build-profile.json5`, "{ app: {}, modules: [{ name: 'm', srcPath: './m' }] }\n");
    w.file(`${pkg}/m/build-profile.json5`, "{ targets: [{ name: 'default' }] }\n");
    for (let j = 0; j < 30; j++) w.file(`${pkg}/lib/file_${j}.js`, `module.exports = ${j};\n`);
    w.file(`${pkg}/m/src/main/resources/base/element/string.json`, makeElementFile('string', 3).text);
  }
  for (const hidden of ['.git/objects', '.idea', '.cache', '.tool-cache']) {
    for (let i = 0; i < Math.max(1, Math.floor(n / 100)); i++) w.file(`${hidden}/f_${i}`, 'x\n');
  }
  // A valid project inside a hidden folder: not found.
  w.file('.hidden/app/build-profile.json5', "{ app: {}, modules: [{ name: 'e', srcPath: './e' }] }\n");
  w.file('.hidden/app/e/build-profile.json5', "{ targets: [{ name: 'default' }] }\n");
  // Invalid build profiles: none of them is a project.
  for (const [name, text] of Object.entries(INVALID_PROFILES)) w.file(`legacy/${name}/build-profile.json5`, text);
  w.file('legacy/not-utf8/build-profile.json5', Buffer.from([0x7b, 0x20, 0xff, 0xfe, 0x61, 0x3a, 0x31, 0x20, 0x7d]));
  w.dir('legacy/directory/build-profile.json5');
  // Links: a walk enters none of them.
  w.link('../projects', 'links/to-projects');
  w.link('../projects/p0/build-profile.json5', 'links/profile/build-profile.json5');
  w.link('nowhere', 'links/dangling');
  w.link('.', 'links/loop');
  w.file(`README.md`, `Generated workspace (seed ${options.seed}, ${rnd.int(1e6)}).\n`);
}

function writeProject(w, p, options, rnd, expected, parentRel) {
  const name = `p${p}`;
  const rel = parentRel ? `${parentRel}/nested_${name}` : `projects/${name}`;
  const count = 1 + rnd.int(Math.max(1, options.modules));
  const modules = [];
  const spellings = [
    (k) => (k === 0 ? { folder: 'entry', srcPath: './entry', name: 'entry' } : { folder: `module_${k}`, srcPath: `./module_${k}`, name: `module_${k}` }),
    (k) => ({ folder: `feature_${k}`, srcPath: `feature_${k}/`, name: `feature_${k}` }),
    (k) => ({ folder: `library_${k}`, srcPath: `libs/../library_${k}`, name: `library_${k}` }),
    (k) => ({ folder: `libs/common_${k}`, srcPath: `libs/common_${k}`, name: `common_${k}` }),
    (k) => ({ folder: `../ui_${p}_${k}`, srcPath: `../ui_${p}_${k}`, name: `ui_${k}` }),
  ];
  for (let k = 0; k < count; k++) modules.push(spellings[k % spellings.length](k));
  const entries = modules.map((m) => ({ name: m.name, srcPath: m.srcPath }));
  if (p % 3 === 1) {
    // Entries that give no module.
    entries.push({ name: 'missing', srcPath: './missing' }, { name: 'no_targets', srcPath: './no_targets' }, { name: 'no_path' });
    w.file(`${rel}/no_targets/build-profile.json5`, "{ apiType: 'stageMode' }\n");
  }
  w.file(`${rel}/build-profile.json5`, projectProfile(p, entries, rnd));
  expected.projects++;
  for (const [k, m] of modules.entries()) {
    writeModule(w, path.posix.normalize(`${rel}/${m.folder}`), m.name, options, rnd, k === 0, expected);
  }
  if (p % 5 === 2) {
    w.file(`${rel}/oh_modules/dep/build-profile.json5`, "{ app: {}, modules: [] }\n");
    w.file(`${rel}/oh_modules/dep/index.ets`, '// dependency\n');
  }
  return rel;
}

/** What a pruning walk from `root` yields, and what is on disk. */
function measure(root) {
  const stats = { files: 0, directories: 0, links: 0, bytes: 0, walked: 1, walkedBuildProfiles: 0 };
  const all = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isSymbolicLink()) stats.links++;
      else if (entry.isDirectory()) {
        stats.directories++;
        all(full);
      } else if (entry.isFile()) {
        stats.files++;
        stats.bytes += fs.statSync(full).size;
      }
    }
  };
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      if (entry.name === 'node_modules' || entry.name === 'oh_modules' || entry.name.startsWith('.')) continue;
      stats.walked++;
      if (entry.isDirectory()) walk(path.join(dir, entry.name));
      else if (entry.isFile() && entry.name === 'build-profile.json5') stats.walkedBuildProfiles++;
    }
  };
  all(root);
  walk(root);
  return stats;
}

export const MANIFEST = '.workspace.json';
const GENERATOR = 'tessaly bench/make-workspace.mjs';

/**
 * True when `outDir` holds a workspace that this generator wrote for exactly the options of `preset`:
 * a cached workspace of another preset, of other options or of another generator is written anew.
 */
export function isCurrent(outDir, preset) {
  try {
    const manifest = JSON.parse(fs.readFileSync(path.join(outDir, MANIFEST), 'utf8'));
    return manifest.generator === GENERATOR && JSON.stringify(manifest.options) === JSON.stringify({ ...PRESETS[preset], preset });
  } catch {
    return false;
  }
}

/** Writes the workspace into `outDir` (which must not exist) and returns its manifest. */
export function generateWorkspace(outDir, options) {
  const rnd = random(options.seed);
  const w = new Writer(outDir);
  w.dir('.');
  const expected = {
    projects: 0, modules: 0, products: 0, resourceRoots: 0, directories: 0, elementDirectories: 0, elementFiles: 0, entries: 0,
  };
  let previous = null;
  for (let p = 0; p < options.projects; p++) {
    const nested = p % 4 === 3 && previous !== null;
    const rel = writeProject(w, p, options, rnd, expected, nested ? previous : null);
    previous = rel;
  }
  writeNoise(w, options, rnd);
  const { directories, ...rest } = expected;
  const manifest = {
    generator: GENERATOR,
    options,
    stats: measure(outDir),
    expected: { ...rest, resourceDirectories: directories },
  };
  // Reorder so the manifest reads top-down.
  const e = manifest.expected;
  manifest.expected = {
    projects: e.projects, modules: e.modules, products: e.products, resourceRoots: e.resourceRoots,
    resourceDirectories: e.resourceDirectories, elementDirectories: e.elementDirectories,
    elementFiles: e.elementFiles, entries: e.entries,
  };
  fs.writeFileSync(path.join(outDir, MANIFEST), `${JSON.stringify(manifest, null, 2)}\n`);
  return manifest;
}

// ---- command line -----------------------------------------------------------------------------------

function usage() {
  const lines = [
    'usage: node bench/make-workspace.mjs OUT_DIR [--preset small|medium|large|huge] [--OPTION N]... [--force] [--quiet]',
    '',
    'presets:',
    ...Object.entries(PRESETS).map(([name, p]) => `  ${name.padEnd(7)} ${Object.entries(p).map(([k, v]) => `${k}=${v}`).join(' ')}`),
    '',
    'options (override the preset):',
    ...Object.entries(OPTION_HELP).map(([k, v]) => `  --${k.padEnd(11)} ${v}`),
    '  --force       replace OUT_DIR when this script wrote it before',
    '  --quiet       print nothing but errors',
  ];
  return lines.join('\n');
}

function main(argv) {
  const fail = (message) => {
    console.error(`make-workspace: ${message}\n\n${usage()}`);
    process.exit(2);
  };
  let out = null;
  let preset = 'small';
  const overrides = {};
  let force = false;
  let quiet = false;
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--help' || arg === '-h') {
      console.log(usage());
      return;
    } else if (arg === '--force') force = true;
    else if (arg === '--quiet') quiet = true;
    else if (arg === '--preset') {
      preset = argv[++i];
      if (!Object.hasOwn(PRESETS, preset ?? '')) fail(`unknown preset ${preset}`);
    } else if (arg.startsWith('--') && Object.hasOwn(OPTION_HELP, arg.slice(2))) {
      const value = Number(argv[++i]);
      if (!Number.isInteger(value) || value < 0) fail(`${arg} needs a whole number`);
      overrides[arg.slice(2)] = value;
    } else if (arg.startsWith('-')) fail(`unknown option ${arg}`);
    else if (out === null) out = arg;
    else fail('only one OUT_DIR');
  }
  if (out === null) fail('OUT_DIR is missing');
  const options = { ...PRESETS[preset], ...overrides, preset };
  out = path.resolve(out);
  if (fs.existsSync(out)) {
    if (!force) fail(`${out} exists (--force replaces a workspace this script wrote)`);
    if (!fs.existsSync(path.join(out, MANIFEST))) fail(`${out} was not written by this script; not replacing it`);
    fs.rmSync(out, { recursive: true, force: true });
  }
  if (!quiet && out.split(path.sep).some((part) => part.startsWith('.'))) {
    console.error(`make-workspace: warning: ${out} lies in a hidden folder; a scan that prunes such names finds nothing there`);
  }
  const started = Date.now();
  const manifest = generateWorkspace(out, options);
  if (quiet) return;
  const { stats, expected } = manifest;
  console.log(`wrote ${out} (${preset}, seed ${options.seed}) in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  console.log(`on disk: ${stats.files} files, ${stats.directories} directories, ${stats.links} links, ${stats.bytes} bytes`);
  console.log(`a pruning walk yields ${stats.walked} entries, ${stats.walkedBuildProfiles} of them build profiles`);
  console.log(`a scan finds: ${Object.entries(expected).map(([k, v]) => `${v} ${k}`).join(', ')}`);
  console.log(`summary: ${Object.entries({ ...stats, ...expected }).map(([k, v]) => `${k}=${v}`).join(' ')}`);
}

if (process.argv[1] && import.meta.url === pathToFileURL(fs.realpathSync(process.argv[1])).href) {
  main(process.argv.slice(2));
}
