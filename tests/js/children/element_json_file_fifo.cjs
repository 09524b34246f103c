// Element files next to a FIFO named like one: findAll, create and reload never open it for reading.
'use strict';
const path = require('node:path');
const { emit, run } = require('./runtime.cjs');

run(async () => {
  const { t, resource } = require('./resource_chain.cjs')();
  const fs = require('node:fs');
  const element = t.ElementDirectory.from(t.ResourceDirectory.findAll(resource)[0]);
  const dir = element.getUri().fsPath;
  const listed = t.ElementJsonFile.findAll(element).map((f) => f.getUri().fsPath.split(path.sep).at(-1));
  const created = t.ElementJsonFile.create(element, dir + '/f.json');
  const file = t.ElementJsonFile.create(element, dir + '/a.json');
  fs.rmSync(dir + '/a.json');
  fs.renameSync(dir + '/f.json', dir + '/a.json');
  t.ElementJsonFile.reload(file);
  emit({ listed, created, content: file.getContent() });
});
