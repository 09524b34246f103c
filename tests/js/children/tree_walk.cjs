// For the hostile-tree children: projectsOf(dir), every project below the workspace folder `dir` as
// folder paths, and elementDirectoryOf(dir), the element directory "base/element" of the default target
// of the module at <dir>/app/entry, reached through the whole chain.
'use strict';
const { tessaly } = require('./runtime.cjs');
const elementChain = require('./element_chain.cjs');

const t = tessaly;
const detectorOf = (dir) => t.ProjectDetector.create(t.Uri.file(dir).toString());

function projectsOf(dir) {
  return t.Project.findAll(detectorOf(dir)).map((p) => p.getUri().fsPath);
}

function elementDirectoryOf(dir) {
  return elementChain(dir).elements;
}

module.exports = { detectorOf, projectsOf, elementDirectoryOf };
