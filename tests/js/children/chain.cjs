// chain(workspaceUri): walks from a new detector down to every element reference and returns the
// references, in walk order.
'use strict';
const { tessaly } = require('./runtime.cjs');

module.exports = function chain(workspaceUri) {
  const t = tessaly;
  const refs = [];
  const detector = t.ProjectDetector.create(workspaceUri);
  for (const project of t.Project.findAll(detector))
    for (const module of t.Module.findAll(project))
      for (const product of t.Product.findAll(module))
        for (const resource of t.Resource.findAll(product))
          for (const directory of t.ResourceDirectory.findAll(resource)) {
            const elements = t.ElementDirectory.from(directory);
            if (elements === null) continue;
            for (const file of t.ElementJsonFile.findAll(elements)) refs.push(...t.ElementJsonFileReference.findAll(file));
          }
  return refs;
};
