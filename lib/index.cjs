'use strict';
// Loads the native module and gives the package's exports: the native classes, and
// ElementJsonFileReference, a JavaScript class over one native function that stays inside the package.
// The search of a text goes to lib/internal.cjs, the package's own entry for its other parts.
// Requiring the .node file directly is not a supported entry point.
//
// The native module is the file TESSALY_NATIVE_PATH names, when it is set (that file alone: a build
// chosen on purpose, such as the sanitizer build, is never replaced by another one); otherwise the first
// of these that loads:
// 1. the package's prebuilt binary for this platform and architecture (prebuilds/, see prebuilt.cjs);
// 2. the module built from source by the install script or `npm run build` (build/Release).
// In a git checkout (a .git beside package.json) the order is the other way round: there a prebuilds/
// folder is only ever what `npm pack` makes for the tarball (scripts/build-prebuilt.mjs), or what an
// interrupted pack left behind, and it must never stand in for the build of the sources in the tree.
// An installed package has no .git (npm never packs it), so it keeps the prebuilt binary first.
// When none loads, the error lists each file tried with the reason it failed, and how to build one.
const path = require('node:path');
const fs = require('node:fs');
const prebuilt = require('./prebuilt.cjs');

const root = path.join(__dirname, '..');
const override = process.env.TESSALY_NATIVE_PATH;
const shipped = override ? null : prebuilt.candidate();
const fromSource = [path.join(root, 'build', 'Release', 'tessaly.node'), 'built from source'];
const fromPackage = shipped ? [[path.join(root, shipped), 'prebuilt binary']] : [];
const checkout = fs.existsSync(path.join(root, '.git'));
const candidates = override
  ? [[path.resolve(override), 'TESSALY_NATIVE_PATH']]
  : checkout
    ? [fromSource, ...fromPackage]
    : [...fromPackage, fromSource];

function loadNative() {
  const tried = [];
  for (const [file, kind] of candidates) {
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
  if (!override && !shipped) tried.push(`no prebuilt binary: ${prebuilt.mismatch()}`);
  // Inside a node_modules folder the package was installed by npm into another project, where only npm
  // itself can run its build again.
  const installed = __dirname.split(path.sep).includes('node_modules');
  const error = new Error(
    'tessaly: the native module was not found or could not be loaded. Tried:\n' +
      tried.map((line) => `  - ${line}\n`).join('') +
      'Build it from source with ' +
      (installed ? '`npm rebuild tessaly` in the project that depends on tessaly' : '`npm run build` in the checkout') +
      ': CMake 3.20 or newer and a C++20 compiler (g++ 12 or newer) are needed, e.g. ' +
      '`sudo apt-get install cmake g++` on Debian/Ubuntu; see the README.',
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
