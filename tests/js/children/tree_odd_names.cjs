// Folders and files whose names are not UTF-8, hold line breaks or are 255 bytes long.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');
const { projectsOf, elementDirectoryOf } = require('./tree_walk.cjs');

run(async () => {
  const { ws } = input;
  const elements = elementDirectoryOf(ws);
  const resource = elements.getResourceDirectory().getResource();
  const files = tessaly.ElementJsonFile.findAll(elements);
  emit({
    projects: projectsOf(ws),
    files: files.map((f) => f.getUri().fsPath),
    refs: files.map((f) => tessaly.ElementJsonFileReference.findAll(f).length),
    directories: tessaly.ResourceDirectory.findAll(resource).map((d) => d.getUri().fsPath),
    uris: input.names.map((name) => tessaly.Uri.file(ws + '/' + name).fsPath),
  });
});
