// Exits the process with two hundred asynchronous project walks of `folder` still pending.
'use strict';
const { tessaly, input, emit } = require('./runtime.cjs');

const d = tessaly.ProjectDetector.create(tessaly.Uri.file(input.folder).toString());
for (let i = 0; i < 200; ++i) tessaly.Project.findAllAsync(d);
emit('queued');
process.exit(0);
