// Exits the process with two hundred asynchronous project walks of `folder` and a thousand searches of
// its element files still pending.
'use strict';
const { tessaly, input, emit } = require('./runtime.cjs');

const d = tessaly.ProjectDetector.create(tessaly.Uri.file(input.folder).toString());
for (let i = 0; i < 200; ++i) tessaly.Project.findAllAsync(d);
const files = [];
for (const p of tessaly.Project.findAll(d))
  for (const m of tessaly.Module.findAll(p)) for (const pr of tessaly.Product.findAll(m))
    for (const r of tessaly.Resource.findAll(pr))
      for (const rd of tessaly.ResourceDirectory.findAll(r)) {
        const e = tessaly.ElementDirectory.from(rd);
        if (e) files.push(...tessaly.ElementJsonFile.findAll(e));
      }
for (let i = 0; i < 1000; ++i) tessaly.ElementJsonFileReference.findAllAsync(files[i % files.length]);
emit('queued');
process.exit(0);
