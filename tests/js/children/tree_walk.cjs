// For the hostile-tree children: projectsOf(dir), every project below the workspace folder `dir` as
// folder paths, and elementDirectoryOf(dir), the element directory "base/element" of the default target
// of the module at <dir>/app/entry, reached through the whole chain.
'use strict';
const { tessaly } = require('./runtime.cjs');

const t = tessaly;
const detectorOf = (dir) => t.ProjectDetector.create(t.Uri.file(dir).toString());

function projectsOf(dir) {
  return t.Project.findAll(detectorOf(dir)).map((p) => p.getUri().fsPath);
}

function elementDirectoryOf(dir) {
  const project = t.Project.create(detectorOf(dir), dir + '/app');
  const [module] = t.Module.findAll(project);
  const [product] = t.Product.findAll(module);
  const [resource] = t.Resource.findAll(product);
  const base = t.ResourceDirectory.findAll(resource).find((d) => d.getQualifiers() === 'base');
  return t.ElementDirectory.from(base);
}

module.exports = { detectorOf, projectsOf, elementDirectoryOf };
