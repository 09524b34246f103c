// JSON nested a million levels deep in element files and build profiles, at reading and reload.
'use strict';
const { input, emit, run } = require('./runtime.cjs');
const elementChain = require('./element_chain.cjs');

run(async () => {
  const { t, detector, project, module, elementFile } = elementChain(input.ws);
  const { ws } = input;
  const fs = require('node:fs');
  const files = {};
  for (const name of input.names) {
    const file = elementFile(name);
    let error = null;
    try { file.parse(); } catch (e) { error = { isError: e instanceof Error, code: typeof e.code, message: typeof e.message }; }
    files[name] = { refs: t.ElementJsonFileReference.findAll(file).map((r) => r.toJsonFormat()), error };
  }
  let depth = 0;
  for (let v = elementFile('limit.json').parse(); Array.isArray(v); v = v[0]) depth++;

  const projects = t.Project.findAll(detector).map((p) => p.getUri().fsPath);
  const created = ['deep-project', 'deep-objects'].map((name) => t.Project.create(detector, ws + '/' + name));
  const deepModule = t.Module.create(project, ws + '/app/deep-module');
  // Valid when read, nested a million deep when reloaded: the old content stays.
  fs.copyFileSync(input.replacements + '/project.json5', ws + '/app/build-profile.json5');
  fs.copyFileSync(input.replacements + '/module.json5', ws + '/app/entry/build-profile.json5');
  t.Project.reload(project);
  t.Module.reload(module);
  emit({
    files, depth, projects, created, deepModule,
    projectAfter: project.getBuildProfileContent(), moduleAfter: module.getBuildProfileContent(),
    modules: t.Module.findAll(project).length,
  });
});
