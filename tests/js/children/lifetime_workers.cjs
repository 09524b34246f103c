// Workers terminated in the middle of their work, a hundred times; the main thread keeps working.
'use strict';
const { tessaly, input, emit, run, settle } = require('./runtime.cjs');
const chain = require('./chain.cjs');

run(async () => {
  const { Worker } = require('node:worker_threads');
  const source = require('node:path').join(__dirname, 'worker_lifetime_chains.cjs');
  // Each worker is stopped right after its report, so while its loop runs, mostly inside a native call.
  const runOne = (index) => new Promise((resolve, reject) => {
    const worker = new Worker(source, {
      workerData: { uri: input.uri, keep: 20000, reportAfter: 1 + (index % 4) },
    });
    let report = null;
    worker.once('message', (message) => {
      report = message;
      worker.terminate();
    });
    worker.once('error', reject);
    worker.once('exit', () => (report ? resolve(report) : reject(new Error('worker ended without a report'))));
  });
  const runMany = async (count) => {
    const reports = [];
    for (let start = 0; start < count; start += 4) {
      const batch = [];
      for (let i = start; i < Math.min(count, start + 4); i++) batch.push(runOne(i));
      reports.push(...(await Promise.all(batch)));
    }
    return reports;
  };

  await runMany(8);
  await settle();
  const before = process.memoryUsage().rss;
  const reports = await runMany(100);
  await settle();
  const after = process.memoryUsage().rss;

  // This thread's own module and objects are untouched.
  const detector = tessaly.ProjectDetector.create(input.uri);
  const [project] = tessaly.Project.findAll(detector);
  emit({
    before, after,
    reports: reports.map((r) => r.refs),
    sameDetector: project.getProjectDetector() === detector,
    projectPath: project.getUri().fsPath,
    refs: chain(input.uri).map((ref) => ref.toJsonFormat()),
    uri: tessaly.Uri.file('/after/workers').toString(),
  });
});
