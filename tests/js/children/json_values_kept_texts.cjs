// Texts kept from large JSON values: the heap a caller's few kept texts hold on to after a collection,
// for the profiles of the projects in `input.apps` (each converted `input.rounds` times, the first text
// of its "list" kept each time).
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');

run(async () => {
  const t = tessaly;
  const grown = [];
  for (const app of input.apps) {
    const project = t.Project.create(t.ProjectDetector.create('file:///'), app);
    globalThis.gc();
    const before = process.memoryUsage().heapUsed;
    const kept = [];
    for (let i = 0; i < input.rounds; i++) kept.push(project.getParsedBuildProfile().list[0]);
    globalThis.gc();
    grown.push({ bytes: process.memoryUsage().heapUsed - before, kept: kept.length, first: kept[0].slice(0, 20) });
  }
  emit(grown);
});
