// A worker that walks chains without end, keeping objects alive, until the thread is terminated.
'use strict';
const { tessaly } = require('./runtime.cjs');
const chain = require('./chain.cjs');

const { parentPort, workerData } = require('node:worker_threads');
// Objects alive when the thread is stopped: the environment's teardown must free them all.
const kept = [];
for (let i = 0; i < workerData.keep; i++) kept.push(tessaly.Uri.file('/kept/' + i));
for (let rounds = 1; ; rounds++) {
  const refs = chain(workerData.uri);
  kept.push(refs[rounds % refs.length]);
  if (rounds === workerData.reportAfter) parentPort.postMessage({ refs: refs.length });
}
