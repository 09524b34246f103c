// Modules created from locations without a local path, from the working directory.
'use strict';
const { tessaly, emit, run } = require('./runtime.cjs');

run(async () => {
  const { ProjectDetector, Project, Module } = tessaly;
  const fs = require('node:fs');
  fs.mkdirSync('p');
  fs.writeFileSync('p/build-profile.json5', '{ app: {}, modules: [] }');
  const project = Project.create(ProjectDetector.create('file:///'), process.cwd() + '/p');
  const named = (location) => Module.create(project, location)?.getModuleName() ?? null;
  emit({ remote: named('http://host/x'), opaque: named('urn:x:y'), ipHost: named('file://127.0.0.1/x'), here: named(process.cwd()) });
});
