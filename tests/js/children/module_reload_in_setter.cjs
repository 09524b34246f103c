// A setter inherited by the converted objects reloads the module while its profile is being converted.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');

run(async () => {
  const { ProjectDetector, Project, Module } = tessaly;
  const fs = require('node:fs');
  const file = input.file;
  const project = Project.create(ProjectDetector.create('file:///'), input.app);
  const [module] = Module.findAll(project);
  let reloads = 0;
  Object.defineProperty(Object.prototype, 'name', {
    configurable: true,
    set(v) {
      reloads++;
      fs.writeFileSync(file, '{ name: "n' + reloads + '", targets: [], other: "' + 'y'.repeat(256) + '" }');
      Module.reload(module);
      Object.defineProperty(this, 'name', { value: v, enumerable: true, writable: true, configurable: true });
    },
  });
  const seen = [];
  for (let i = 0; i < 50; i++) seen.push(JSON.stringify(module.getParsedBuildProfile()));
  emit({ first: seen[0], second: seen[1], name: module.getModuleName() });
});
