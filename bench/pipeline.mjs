// The typical request written in plain JavaScript from npm peers, as the module's benchmark rival:
// every entry of every element file of a workspace with both reference forms, found by the same rules
// as the module's classes, but with fdir (walk), json5 (build profiles) and jsonc-parser (element files).
//
// The qualifier test of resource directory names is not rewritten here: the pipeline asks the module's
// QualifierUtils.analyzeQualifier (one call per listed directory), so both sides accept the same names.
//
//   node bench/pipeline.mjs [ROOT] [--runs N]   times the pipeline alone (default: the large preset)
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { fdir } = require('fdir');
const JSON5 = require('json5');
const jsonc = require('jsonc-parser');
const { QualifierUtils } = require('../lib/index.cjs');

const BUILD_PROFILE = 'build-profile.json5';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** Joining a path: an absolute x replaces p; otherwise one "/" between them unless p is empty or ends with one. */
function join(p, x) {
  if (x.startsWith('/')) return x;
  if (p === '' || p.endsWith('/')) return p + x;
  return `${p}/${x}`;
}

/** Lexical normalisation: no "." components, ".." folded where it can be, no repeated or trailing "/". */
function normalize(p) {
  const absolute = p.startsWith('/');
  const kept = [];
  for (const part of p.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (kept.length > 0 && kept.at(-1) !== '..') kept.pop();
      else if (!absolute) kept.push('..');
      continue;
    }
    kept.push(part);
  }
  const body = kept.join('/');
  if (absolute) return `/${body}`;
  return body === '' ? '.' : body;
}

const utf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

/** The whole file as UTF-8 text, or null when it cannot be read as such. */
function readText(file) {
  try {
    return utf8.decode(fs.readFileSync(file));
  } catch {
    return null;
  }
}

function readProfile(folder) {
  const text = readText(join(folder, BUILD_PROFILE));
  if (text === null) return undefined;
  try {
    return JSON5.parse(text);
  } catch {
    return undefined;
  }
}

function isDirectory(file) {
  try {
    return fs.statSync(file).isDirectory();
  } catch {
    return false;
  }
}

function listDirents(folder) {
  try {
    return fs.readdirSync(folder, { withFileTypes: true });
  } catch {
    return [];
  }
}

const stringMember = (value, key) => (isObject(value) && typeof value[key] === 'string' ? value[key] : '');

/** Configured folders of `section`/`list` joined to the module folder and normalised; [] when none. */
function configuredFolders(config, section, list, moduleFolder) {
  const group = isObject(config) ? config[section] : undefined;
  if (!isObject(group) || Object.keys(group).length === 0) return [];
  const entries = group[list];
  if (!Array.isArray(entries) || entries.length === 0) return [];
  return entries.map((e) => normalize(join(moduleFolder, typeof e === 'string' ? e : '')));
}

const stripQuotes = (token) => {
  let t = token.startsWith('"') ? token.slice(1) : token;
  if (t.endsWith('"')) t = t.slice(0, -1);
  return t;
};

/**
 * The named entries of one element file: top-level objects, members whose value is an array (the key
 * token as written is the element type), objects in that array with members keyed "name" and "value"
 * as written whose values are strings (the later one wins). Positions in code points.
 */
export function elementEntries(text) {
  let unit = 0;
  let surrogates = 0;
  // Offsets arrive in document order, so one forward cursor turns UTF-16 offsets into code points.
  const position = (offset) => {
    for (; unit < offset; unit++) {
      const c = text.charCodeAt(unit);
      if (c >= 0xdc00 && c <= 0xdfff) surrogates++;
    }
    return offset - surrogates;
  };
  const out = [];
  const stack = [];
  let key = null;
  let groupType = null;
  let name = null;
  let value = null;
  jsonc.visit(text, {
    onObjectBegin() {
      const parent = stack.at(-1);
      if (parent === undefined) stack.push('top');
      else if (parent === 'group') {
        stack.push('entry');
        name = value = null;
      } else stack.push('other');
      key = null;
    },
    onObjectProperty(_property, offset, length) {
      key = text.slice(offset, offset + length);
    },
    onArrayBegin() {
      if (stack.at(-1) === 'top') {
        stack.push('group');
        groupType = key;
      } else stack.push('other');
    },
    onArrayEnd() {
      stack.pop();
    },
    onLiteralValue(literal, offset, length) {
      if (stack.at(-1) !== 'entry' || typeof literal !== 'string') return;
      if (key === '"name"') name = [offset, length];
      else if (key === '"value"') value = [offset, length];
    },
    onObjectEnd() {
      if (stack.pop() !== 'entry' || !name || !value) return;
      // A later member may have replaced an earlier one, so the two come in either order.
      const [first, second] = name[0] < value[0] ? [name, value] : [value, name];
      const a = [position(first[0]), position(first[0] + first[1])];
      const b = [position(second[0]), position(second[0] + second[1])];
      const [n, v] = first === name ? [a, b] : [b, a];
      out.push({
        fullElementType: groupType,
        nameFullText: text.slice(name[0], name[0] + name[1]),
        valueFullText: text.slice(value[0], value[0] + value[1]),
        nameStart: n[0], nameEnd: n[1], valueStart: v[0], valueEnd: v[1],
      });
    },
  });
  return out;
}

/** Paths of the regular files of an element folder whose extension is exactly "json". */
function elementFiles(folder) {
  const files = [];
  for (const d of listDirents(folder)) {
    if (!d.isFile()) continue;
    const dot = d.name.lastIndexOf('.');
    if (dot > 0 && d.name.slice(dot + 1) === 'json') files.push(join(folder, d.name));
  }
  return files;
}

/**
 * Every entry whose element type is "string", as [file, type, name, nameStart, ets, json], from the
 * workspace folder down: projects, modules, targets, resource roots, resource directories, element
 * folders, element files, entries.
 */
export function stringEntries(root) {
  const out = [];
  const profiles = new fdir({ excludeSymlinks: true })
    .withFullPaths()
    .exclude((dirName) => dirName === 'node_modules' || dirName === 'oh_modules' || dirName.startsWith('.'))
    .filter((file, isDirectory) => !isDirectory && file.endsWith(`/${BUILD_PROFILE}`))
    .crawl(root)
    .sync();
  for (const profilePath of profiles) {
    const projectFolder = profilePath.slice(0, -BUILD_PROFILE.length - 1) || '/';
    const project = readProfile(projectFolder);
    if (!isObject(project) || !isObject(project.app) || !Array.isArray(project.modules)) continue;
    for (const entry of project.modules) {
      const moduleFolder = normalize(join(projectFolder, stringMember(entry, 'srcPath')));
      const module = readProfile(moduleFolder);
      if (!isObject(module) || !Array.isArray(module.targets)) continue;
      for (const target of module.targets) {
        const productName = stringMember(target, 'name');
        const config = module.targets.find((t) => stringMember(t, 'name') === productName);
        const targetDir = productName === 'default' ? 'main' : productName;
        const configured = configuredFolders(config, 'resource', 'directories', moduleFolder);
        const roots = configured.length > 0
          ? configured.filter(isDirectory)
          : [join(join(join(moduleFolder, 'src'), targetDir), 'resources')];
        for (const resourceRoot of roots) {
          for (const d of listDirents(resourceRoot)) {
            if (!d.isDirectory()) continue;
            const fixed = d.name === 'base' || d.name === 'rawfile' || d.name === 'resfile';
            if (!fixed && QualifierUtils.analyzeQualifier(d.name).length === 0) continue;
            const elementFolder = join(join(resourceRoot, d.name), 'element');
            if (!isDirectory(elementFolder)) continue;
            for (const file of elementFiles(elementFolder)) {
              const text = readText(file) ?? '';
              for (const e of elementEntries(text)) {
                const type = stripQuotes(e.fullElementType);
                if (type !== 'string') continue;
                const name = stripQuotes(e.nameFullText);
                out.push([file, type, name, e.nameStart, `app.${type}.${name}`, `$${type}:${name}`]);
              }
            }
          }
        }
      }
    }
  }
  return out;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  // Alone: the pipeline on a workspace folder given as argument, or else on the large preset.
  const common = await import('./common.mjs');
  const root = process.argv[2] && !process.argv[2].startsWith('--') ? process.argv[2] : common.workspace('large').root;
  const runs = Math.max(3, Number(common.option('runs', '5')));
  let count = 0;
  const ms = await common.timeMs(() => {
    count = stringEntries(root).length;
  }, { runs, warmup: 1 });
  console.log(`### JavaScript pipeline (fdir + json5 + jsonc-parser) alone\n`);
  console.log(common.table(['workspace', 'string entries', 'median ms', 'ns per entry'],
    [[root, common.fmt.int(count), common.fmt.ms(ms), (ms * 1e6 / count).toFixed(0)]]));
  console.log(`\n${runs} runs, warm cache; ${common.machine()}.`);
}
