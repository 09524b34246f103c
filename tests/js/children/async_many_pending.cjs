// Four rounds of 10,000 pending ElementJsonFileReference.findAllAsync over the element files of
// `folder`, each checked against the synchronous count; resident memory after each round (--expose-gc).
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');

run(async () => {
  const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory, ElementJsonFile,
    ElementJsonFileReference, Uri } = tessaly;
  const files = [];
  for (const p of Project.findAll(ProjectDetector.create(Uri.file(input.folder).toString())))
    for (const m of Module.findAll(p)) for (const pr of Product.findAll(m)) for (const r of Resource.findAll(pr))
      for (const d of ResourceDirectory.findAll(r)) { const e = ElementDirectory.from(d); if (e) files.push(...ElementJsonFile.findAll(e)); }
  const counts = files.map((f) => ElementJsonFileReference.findAll(f).length);
  let expected = 0;
  for (let i = 0; i < 10000; ++i) expected += counts[i % files.length];
  const rss = () => { globalThis.gc(); return process.memoryUsage().rss / 1048576; };
  const rounds = [];
  for (let round = 0; round < 4; ++round) {
    const pending = [];
    for (let i = 0; i < 10000; ++i) pending.push(ElementJsonFileReference.findAllAsync(files[i % files.length]));
    const lists = await Promise.all(pending);
    const found = lists.reduce((n, l) => n + l.length, 0);
    if (found !== expected) throw new Error('found ' + found + ' entries, not ' + expected);
    lists.length = 0;
    pending.length = 0;
    await new Promise((resolve) => setImmediate(resolve));
    rounds.push(rss());
  }
  emit({ files: files.length, rounds });
});
