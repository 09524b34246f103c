'use strict';
// Loads the native module and gives the package's exports: the native classes, and
// ElementJsonFileReference, a JavaScript class over one native function that stays inside the package.
// The search of a text goes to lib/internal.cjs, the package's own entry for its other parts.
// Requiring the .node file directly is not a supported entry point.
//
// The native module is the file TESSALY_NATIVE_PATH names, when it is set (that file alone: a build
// chosen on purpose, such as the sanitizer build, is never replaced by another one); otherwise the first
// of these that loads:
// 1. the module of this platform's package (@tessaly/<platform>-<arch>, an optional dependency that npm
//    installs only on its platform; see prebuilt.cjs);
// 2. the module built from source with scripts/build.mjs (build/Release).
// In a git checkout (a .git beside package.json) the order is the other way round: the tests of a
// checkout must load the build of the sources in the tree, never a platform package that happens to be
// installed. An installed package has no .git (npm never packs it), so it keeps the platform package first.
// When none loads, the error names the platform, lists each file tried with the reason it failed, and
// gives the one command that builds the module from source.
const path = require('node:path');
const fs = require('node:fs');
const prebuilt = require('./prebuilt.cjs');

const root = path.join(__dirname, '..');
const override = process.env.TESSALY_NATIVE_PATH;
const shipped = override ? null : prebuilt.candidate(root);
const fromSource = { file: path.join(root, 'build', 'Release', 'tessaly.node'), kind: 'built from source' };
const fromPackage = shipped ? [{ file: shipped.file, kind: shipped.package }] : [];
const checkout = fs.existsSync(path.join(root, '.git'));
const candidates = override
  ? [{ file: path.resolve(override), kind: 'TESSALY_NATIVE_PATH' }]
  : checkout
    ? [fromSource, ...fromPackage]
    : [...fromPackage, fromSource];

/** The command that builds the module from source in this folder, as the error below gives it. */
function buildCommand() {
  if (checkout) return 'npm run build';
  return `node "${path.join(root, 'scripts', 'build.mjs')}"`;
}

function loadNative() {
  const tried = [];
  for (const { file, kind } of candidates) {
    if (file === null) {
      tried.push(`${kind}: not installed (npm installs it as an optional dependency of tessaly on its platform only; --omit=optional or --no-optional leaves it out)`);
      continue;
    }
    if (!fs.existsSync(file)) {
      tried.push(`${file} (${kind}): not there`);
      continue;
    }
    try {
      return require(file);
    } catch (error) {
      tried.push(`${file} (${kind}): ${String(error.message).split('\n')[0]}`);
    }
  }
  const unfit = override ? null : prebuilt.mismatch();
  if (unfit) tried.push(`no platform package fits: ${unfit}`);
  const error = new Error(
    `tessaly: the native module for ${prebuilt.platformName()} was not found or could not be loaded. Tried:\n` +
      tried.map((line) => `  - ${line}\n`).join('') +
      `Build it from source with \`${buildCommand()}\`: CMake 3.20 or newer and a C++20 compiler (g++ 12 or ` +
      'newer) are needed, e.g. `sudo apt-get install cmake g++` on Debian/Ubuntu; see the README.',
  );
  error.code = 'MODULE_NOT_FOUND';
  throw error;
}

const native = loadNative();
// The module's JavaScript half, handed to the native module once: the builder of JSON values and the
// link by which a child instance holds its parent. (An older build, TESSALY_NATIVE_PATH for comparisons,
// has its own.)
if (typeof native.__takeJavaScript === 'function') {
  const { buildJsonValue } = require('./json_value_builder.cjs');
  const { link, parentOf } = require('./parent_link.cjs');
  native.__takeJavaScript(buildJsonValue, link, parentOf);
}
const { makeClass, makeTextSearch } = require('./element_json_file_reference.cjs');
// An older build (TESSALY_NATIVE_PATH, for comparisons) may still carry a native class of its own.
const ElementJsonFileReference = native.__elementJsonFileEntries
  ? makeClass(native.__elementJsonFileEntries, native.__elementJsonFileEntriesAsync)
  : native.ElementJsonFileReference;
// The search of a text, for lib/internal.cjs; not exported (absent from older builds).
makeTextSearch(native.__elementJsonTextEntries);

const order = [
  'QualifierType', 'ElementDirectory', 'ElementJsonFile', 'Module', 'Product', 'Project', 'ProjectDetector',
  'ElementJsonFileReference', 'Resource', 'ResourceDirectory', 'QualifierUtils', 'Uri',
];
const exported = {};
for (const name of order) exported[name] = name === 'ElementJsonFileReference' ? ElementJsonFileReference : native[name];
module.exports = exported;
