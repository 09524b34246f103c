// Element folders found by a user who may not search some of the resource directories.
'use strict';
const path = require('node:path');
const { emit, run } = require('./runtime.cjs');

run(async () => {
  const { t, resource } = require('./resource_chain.cjs')();
  const found = {};
  for (const d of t.ResourceDirectory.findAll(resource)) {
    const element = t.ElementDirectory.from(d);
    found[d.getUri().fsPath.split(path.sep).at(-1)] = element && {
      files: t.ElementJsonFile.findAll(element).length,
    };
  }
  emit(found);
});
