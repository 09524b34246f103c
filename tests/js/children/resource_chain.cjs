// The chain from the workspace folder <TESSALY_ROOT>/ws of a test tree down to its first resource root,
// and from there to the first element file, for the children of the resource and element tests.
'use strict';
const { tessaly } = require('./runtime.cjs');

function resourceChain() {
  const t = tessaly;
  const root = process.env.TESSALY_ROOT;
  const detector = t.ProjectDetector.create('file://' + root + '/ws');
  const [project] = t.Project.findAll(detector);
  const [moduleOfProject] = t.Module.findAll(project);
  const [product] = t.Product.findAll(moduleOfProject);
  const [resource] = t.Resource.findAll(product);
  return { t, root, detector, project, module: moduleOfProject, product, resource };
}

/** The first element file of the first resource directory of that chain. */
function firstElementFile() {
  const { t, resource } = resourceChain();
  const element = t.ElementDirectory.from(t.ResourceDirectory.findAll(resource)[0]);
  return t.ElementJsonFile.findAll(element)[0];
}

module.exports = Object.assign(resourceChain, { firstElementFile });
