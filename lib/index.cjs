'use strict';
// Loads the native module built by `npm install` (or `npm run build`).
const path = require('node:path');
const fs = require('node:fs');

const candidates = [
  process.env.TESSALY_NATIVE_PATH,
  path.join(__dirname, '..', 'build', 'Release', 'tessaly.node'),
].filter(Boolean);

const file = candidates.find((candidate) => fs.existsSync(candidate));
if (!file) {
  const error = new Error(
    `tessaly: the native module was not found (looked for ${candidates.join(', ')}). ` +
      'Build it with `npm run build` (CMake, g++ and libicu-dev are needed).',
  );
  error.code = 'MODULE_NOT_FOUND';
  throw error;
}

module.exports = require(file);
