// The whole chain below the workspace folder `ws` of a hostile-content or hostile-tree test (project
// ws/app, module ws/app/entry, resource directory base): its element directory `elements`, and
// elementFile(name), the element file of that name there.
'use strict';
const path = require('node:path');
const { tessaly } = require('./runtime.cjs');

module.exports = function elementChain(ws) {
  const t = tessaly;
  const detector = t.ProjectDetector.create(t.Uri.file(ws).toString());
  const project = t.Project.create(detector, path.join(ws, 'app'));
  const [moduleOfProject] = t.Module.findAll(project);
  const [product] = t.Product.findAll(moduleOfProject);
  const [resource] = t.Resource.findAll(product);
  const base = t.ResourceDirectory.findAll(resource).find((d) => d.getQualifiers() === 'base');
  const elements = t.ElementDirectory.from(base);
  const elementFile = (name) => t.ElementJsonFile.findAll(elements).find((f) => path.basename(f.getUri().fsPath) === name);
  return { t, detector, project, module: moduleOfProject, elements, elementFile };
};
