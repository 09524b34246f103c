// Files longer than a JavaScript string can hold: element files and build profiles, at reading and reload.
'use strict';
const { input, emit, run } = require('./runtime.cjs');
const elementChain = require('./element_chain.cjs');

run(async () => {
  const { t, detector, project, module, elementFile } = elementChain(input.ws);
  const { ws, GB } = input;
  const fs = require('node:fs');
  const look = (file) => {
    let parse = 'parsed';
    try { file.parse(); } catch (error) { parse = error instanceof Error ? 'thrown' : 'other'; }
    return { content: file.getContent(), refs: t.ElementJsonFileReference.findAll(file).map((r) => r.toJsonFormat()), parse };
  };
  const big = look(elementFile('string.json'));
  const kept = elementFile('kept.json');
  const keptBefore = look(kept);
  // A file that grows beyond the limit reloads as one that cannot be read.
  fs.truncateSync(kept.getUri().fsPath, 3 * GB);
  t.ElementJsonFile.reload(kept);
  const keptAfter = look(kept);
  const projects = t.Project.findAll(detector).map((p) => p.getUri().fsPath);
  const created = [t.Project.create(detector, ws + '/huge'), t.Module.create(project, ws + '/app/huge')];
  // Build profiles that grow beyond the limit: the reloads keep what was read before.
  const projectBefore = project.getBuildProfileContent();
  const moduleBefore = module.getBuildProfileContent();
  fs.truncateSync(ws + '/app/build-profile.json5', GB);
  fs.truncateSync(ws + '/app/entry/build-profile.json5', 100 * GB);
  t.Project.reload(project);
  t.Module.reload(module);
  emit({
    big, keptBefore, keptAfter, projects, created,
    project: [projectBefore, project.getBuildProfileContent(), project.getParsedBuildProfile().modules.length],
    module: [moduleBefore, module.getBuildProfileContent(), module.getParsedBuildProfile().targets.length],
    modulesNow: t.Module.findAll(project).length,
    maxRss: process.resourceUsage().maxRSS * 1024,
  });
});
