// The chain from the workspace folder <TESSALY_ROOT>/ws of a resource test tree down to its first
// resource root, for the children of the resource and element tests.
'use strict';
const { tessaly } = require('./runtime.cjs');

module.exports = function resourceChain() {
  const t = tessaly;
  const root = process.env.TESSALY_ROOT;
  const detector = t.ProjectDetector.create('file://' + root + '/ws');
  const [project] = t.Project.findAll(detector);
  const [module] = t.Module.findAll(project);
  const [product] = t.Product.findAll(module);
  const [resource] = t.Resource.findAll(product);
  return { t, root, detector, project, module, product, resource };
};
