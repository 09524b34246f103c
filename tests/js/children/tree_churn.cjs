// Deletes and rebuilds the project folders p0 ... p<projects - 1> of the workspace `ws` and the element
// files e0.json ... e49.json of the folder `element` until it is killed.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { ws, element, projects, profile, elements } = require('./input.cjs');

for (let n = 0; ; n++) {
  const base = path.join(ws, 'p' + (n % projects));
  fs.rmSync(base, { recursive: true, force: true });
  fs.mkdirSync(path.join(base, 'a', 'b', 'c', 'd'), { recursive: true });
  for (let k = 0; k < 20; k++) fs.writeFileSync(path.join(base, 'a', 'b', 'f' + k + '.txt'), 'x');
  fs.writeFileSync(path.join(base, 'build-profile.json5'), profile);
  // Element files vanish, come back as a folder for a moment, and are rewritten.
  const file = path.join(element, 'e' + (n % 50) + '.json');
  fs.rmSync(file, { force: true });
  if (n % 3 === 0) {
    fs.mkdirSync(file);
    fs.rmdirSync(file);
  }
  fs.writeFileSync(file, elements);
}
