// `total` Project.findAll on the detector of `uri`, a turn of the event loop apart, each dropping the
// projects of the one before; resident memory after one request, at the half and at its peak.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');

run(async () => {
  const detector = tessaly.ProjectDetector.create(input.uri);
  let live = tessaly.Project.findAll(detector);
  await new Promise((resolve) => setImmediate(resolve));
  const one = process.memoryUsage().rss;
  const { total } = input;
  let firstHalf = one;
  let peak = one;
  for (let i = 0; i < total; i++) {
    live = tessaly.Project.findAll(detector);
    await new Promise((resolve) => setImmediate(resolve));
    peak = Math.max(peak, process.memoryUsage().rss);
    if (i === total / 2) firstHalf = peak;
  }
  emit({ projects: live.length, one, firstHalf, peak });
});
