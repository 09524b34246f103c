// A setter inherited by the converted objects reloads the project while its profile is being converted.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');

run(async () => {
  const { ProjectDetector, Project } = tessaly;
  const fs = require('node:fs');
  const file = input.file;
  const project = Project.create(ProjectDetector.create('file:///'), input.app);
  let reloads = 0;
  Object.defineProperty(Object.prototype, 'app', {
    configurable: true,
    set(v) {
      reloads++;
      fs.writeFileSync(file, '{ app: { v: ' + (reloads + 1) + ' }, modules: [], other: "' + 'y'.repeat(256) + '" }');
      Project.reload(project);
      Object.defineProperty(this, 'app', { value: v, enumerable: true, writable: true, configurable: true });
    },
  });
  const seen = [];
  for (let i = 0; i < 50; i++) seen.push(JSON.stringify(project.getParsedBuildProfile()));
  emit({ first: seen[0], second: seen[1], reloads });
});
