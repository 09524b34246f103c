'use strict';
// Loads the native module built by `npm install` (or `npm run build`) and gives the package's exports:
// the native classes, and ElementJsonFileReference, a JavaScript class over one native function that
// stays inside the package. Requiring the .node file directly is not a supported entry point.
const path = require('node:path');
const fs = require('node:fs');

const candidates = [
  process.env.TESSALY_NATIVE_PATH,
  path.join(__dirname, '..', 'build', 'Release', 'tessaly.node'),
].filter(Boolean);

// Inside a node_modules folder the package was installed by npm into another project, where only npm
// itself can run its build again.
const installed = __dirname.split(path.sep).includes('node_modules');
const file = candidates.find((candidate) => fs.existsSync(candidate));
if (!file) {
  const error = new Error(
    `tessaly: the native module was not found (looked for ${candidates.join(', ')}). ` +
      (installed
        ? 'Build it with `npm rebuild tessaly` in the project that depends on tessaly'
        : 'Build it with `npm run build`') +
      ' (CMake and a C++20 compiler are needed; see the README).',
  );
  error.code = 'MODULE_NOT_FOUND';
  throw error;
}

const native = require(file);
const { makeClass } = require('./element_json_file_reference.cjs');
// An older build (TESSALY_NATIVE_PATH, for comparisons) may still carry a native class of its own.
const ElementJsonFileReference = native.__elementJsonFileEntries
  ? makeClass(native.__elementJsonFileEntries, native.__elementJsonFileEntriesAsync)
  : native.ElementJsonFileReference;

const order = [
  'QualifierType', 'ElementDirectory', 'ElementJsonFile', 'Module', 'Product', 'Project', 'ProjectDetector',
  'ElementJsonFileReference', 'Resource', 'ResourceDirectory', 'QualifierUtils', 'Uri',
];
const exported = {};
for (const name of order) exported[name] = name === 'ElementJsonFileReference' ? ElementJsonFileReference : native[name];
module.exports = exported;
