// `total` Project.findAll on the detector of `uri`, a turn of the event loop apart, each dropping the
// projects of the one before; resident memory after one request, at the half and at its peak. With
// `input.vary`, the file named there is rewritten before each request with other bytes of the same
// length (its first "0" becomes the next digit), so that no two requests read the same text.
'use strict';
const fs = require('node:fs');
const { tessaly, input, emit, run } = require('./runtime.cjs');

const original = input.vary ? fs.readFileSync(input.vary, 'latin1') : '';
const at = original.indexOf('0');
function vary(i) {
  if (!input.vary) return;
  fs.writeFileSync(input.vary, original.slice(0, at) + String(i % 10) + original.slice(at + 1), 'latin1');
}

run(async () => {
  const detector = tessaly.ProjectDetector.create(input.uri);
  let live = tessaly.Project.findAll(detector);
  await new Promise((resolve) => setImmediate(resolve));
  const one = process.memoryUsage().rss;
  const { total } = input;
  let firstHalf = one;
  let peak = one;
  for (let i = 0; i < total; i++) {
    vary(i + 1);
    live = tessaly.Project.findAll(detector);
    await new Promise((resolve) => setImmediate(resolve));
    peak = Math.max(peak, process.memoryUsage().rss);
    if (i === total / 2) firstHalf = peak;
  }
  emit({ projects: live.length, one, firstHalf, peak });
});
