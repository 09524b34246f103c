'use strict';
// Loads the native module built by `npm install` (or `npm run build`).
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
      ' (CMake, a C++20 compiler and the ICU development files are needed; see the README).',
  );
  error.code = 'MODULE_NOT_FOUND';
  throw error;
}

module.exports = require(file);
