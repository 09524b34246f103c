// `walks` walks of a workspace whose folders and element files another process keeps deleting and
// rebuilding; counts what was found and everything that was not whole.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');
const path = require('node:path');
const { detectorOf, elementDirectoryOf } = require('./tree_walk.cjs');

run(async () => {
  const t = tessaly;
  const detector = detectorOf(input.ws);
  const elements = elementDirectoryOf(input.ws);
  let walks = 0, found = 0, wrong = 0, files = 0, refs = 0;
  for (let i = 0; i < input.walks; i++) {
    for (const project of t.Project.findAll(detector)) {
      found++;
      // The folder's place below the workspace, in the separators the system writes.
      const folder = project.getUri().fsPath;
      const name = path.relative(input.ws, folder);
      const expected = name === 'app' ? null : input.profile;
      if (expected !== null && project.getBuildProfileContent() !== expected) wrong++;
      if (!/^(app|p\d+)$/.test(name)) wrong++;
    }
    walks++;
    for (const file of t.ElementJsonFile.findAll(elements)) {
      files++;
      refs += t.ElementJsonFileReference.findAll(file).length;
      t.ElementJsonFile.reload(file);
      // Whole, empty, or cut short while it was being rewritten: never anything else.
      if (!input.elements.startsWith(file.getContent())) wrong++;
    }
  }
  emit({ walks, found, wrong, files, refs });
});
