// Element files found, created and read by a user who may not read some of them or list their folder.
'use strict';
const path = require('node:path');
const { emit, run } = require('./runtime.cjs');

run(async () => {
  const { t, resource } = require('./resource_chain.cjs')();
  const out = {};
  for (const d of t.ResourceDirectory.findAll(resource)) {
    const element = t.ElementDirectory.from(d);
    const dir = element.getUri().fsPath;
    out[d.getQualifiers() === 'base' ? 'base' : 'dark'] = {
      files: Object.fromEntries(t.ElementJsonFile.findAll(element).map((f) => [f.getUri().fsPath.split(path.sep).at(-1), f.getContent()])),
      created: t.ElementJsonFile.create(element, dir + '/x.json')?.getContent() ?? null,
    };
  }
  emit(out);
});
