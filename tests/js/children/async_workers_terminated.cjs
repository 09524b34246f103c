// A hundred workers (worker_async_calls.cjs) terminated while their asynchronous walks of `folder` run,
// twenty-five at a time; then this thread's own calls, and how much resident memory grew.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');

run(async () => {
  const { Worker } = require('node:worker_threads');
  const source = require('node:path').join(__dirname, 'worker_async_calls.cjs');
  const before = process.memoryUsage().rss;
  let terminated = 0;
  for (let round = 0; round < 4; ++round) {
    const workers = [];
    for (let i = 0; i < 25; ++i) {
      const worker = new Worker(source, { workerData: { folder: input.folder } });
      workers.push(new Promise((resolve, reject) => {
        worker.once('error', reject);
        worker.once('message', () => worker.terminate().then(() => { ++terminated; resolve(); }));
      }));
    }
    await Promise.all(workers);
  }
  // The main thread's own calls still work afterwards.
  const d = tessaly.ProjectDetector.create(tessaly.Uri.file(input.folder).toString());
  const projects = await tessaly.Project.findAllAsync(d);
  emit({ terminated, projects: projects.length, grownMb: (process.memoryUsage().rss - before) / 1048576 });
});
