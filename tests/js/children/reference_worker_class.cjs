// What a worker thread's ElementJsonFileReference is (worker_reference_class.cjs), next to this thread's.
'use strict';
const { tessaly, emit, run } = require('./runtime.cjs');

run(async () => {
  const { Worker } = require('node:worker_threads');
  const worker = new Worker(require('node:path').join(__dirname, 'worker_reference_class.cjs'));
  const message = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  await worker.terminate();
  emit({ message, here: tessaly.ElementJsonFileReference.name });
});
