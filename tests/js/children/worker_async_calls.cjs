// A worker that starts fifty asynchronous project walks of workerData.folder, each followed by module
// walks, and reports while they run.
'use strict';
const { parentPort, workerData } = require('node:worker_threads');
const { tessaly: t } = require('./runtime.cjs');

const d = t.ProjectDetector.create(t.Uri.file(workerData.folder).toString());
for (let i = 0; i < 50; ++i) {
  t.Project.findAllAsync(d).then((projects) => {
    for (const p of projects) t.Module.findAllAsync(p).then(() => {});
  });
}
parentPort.postMessage('started');
