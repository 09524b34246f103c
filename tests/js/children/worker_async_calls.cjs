// A worker that starts fifty asynchronous project walks of workerData.folder, each followed by module
// walks, and a thousand searches of its element files (which share work items and wait for one another
// in batches), and reports while they run.
'use strict';
const { parentPort, workerData } = require('node:worker_threads');
const { tessaly: t } = require('./runtime.cjs');

const d = t.ProjectDetector.create(t.Uri.file(workerData.folder).toString());
for (let i = 0; i < 50; ++i) {
  t.Project.findAllAsync(d).then((projects) => {
    for (const p of projects) t.Module.findAllAsync(p).then(() => {});
  });
}
const files = [];
for (const p of t.Project.findAll(d))
  for (const m of t.Module.findAll(p)) for (const pr of t.Product.findAll(m)) for (const r of t.Resource.findAll(pr))
    for (const rd of t.ResourceDirectory.findAll(r)) { const e = t.ElementDirectory.from(rd); if (e) files.push(...t.ElementJsonFile.findAll(e)); }
for (let i = 0; i < 1000; ++i) t.ElementJsonFileReference.findAllAsync(files[i % files.length]).then(() => {});
parentPort.postMessage('started');
