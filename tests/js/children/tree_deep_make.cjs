// Builds the tree `depth` folders "d" deep below the folder `top`, level by level with relative names
// (no path to the bottom fits into PATH_MAX): a build profile `profile` at the levels `reachable` and
// `depth`, a small text file every thousand levels.
'use strict';
const fs = require('node:fs');
const { top, depth, reachable, profile } = require('./input.cjs');

process.chdir(top);
for (let i = 1; i <= depth; i++) {
  fs.mkdirSync('d');
  process.chdir('d');
  if (i === reachable || i === depth) fs.writeFileSync('build-profile.json5', profile);
  if (i % 1000 === 0) fs.writeFileSync('note.txt', String(i));
}
