// A folder with a million entries, walked for projects and listed for element files.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');
const { projectsOf, elementDirectoryOf } = require('./tree_walk.cjs');

run(async () => {
  const elements = elementDirectoryOf(input.ws);
  const files = tessaly.ElementJsonFile.findAll(elements);
  const refs = tessaly.ElementJsonFileReference.findAll(files[files.length - 1]);
  emit({
    projects: projectsOf(input.ws),
    files: files.length,
    first: refs.map((r) => r.toJsonFormat()),
    missing: files.filter((f) => f.getContent() !== input.elements).length,
  });
});
