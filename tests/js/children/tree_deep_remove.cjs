// Removes the chain of folders "d" below the folder `top` bottom-up with relative names: no path to the
// bottom fits into PATH_MAX.
'use strict';
const fs = require('node:fs');
const { top } = require('./input.cjs');

process.chdir(top);
let levels = 0;
while (fs.existsSync('d')) {
  process.chdir('d');
  levels++;
}
for (; levels > 0; levels--) {
  process.chdir('..');
  fs.rmSync('d', { recursive: true, force: true });
}
