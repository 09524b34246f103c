// npm's install hook. When the package carries a prebuilt binary that fits this platform and it loads,
// there is nothing to do and the hook returns at once; otherwise the module is built from source with
// scripts/build.mjs (CMake and a C++20 compiler are needed).
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(import.meta.url);
const prebuilt = require('../lib/prebuilt.cjs');

const shipped = prebuilt.candidate();
const file = shipped && path.join(root, shipped);
if (file && fs.existsSync(file) && prebuilt.mismatch() === null) {
  try {
    require(file);
    process.exit(0);
  } catch (error) {
    console.error(`tessaly: the prebuilt binary ${shipped} does not load here (${String(error.message).split('\n')[0]}); building from source.`);
  }
}
await import('./build.mjs');
