// FIFOs, sockets and devices where build profiles and element files are expected, found by walks, made
// by create and put in place of files read before a reload.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');
const { detectorOf, projectsOf, elementDirectoryOf } = require('./tree_walk.cjs');

run(async () => {
  const t = tessaly;
  const fs = require('node:fs');
  const { execFileSync } = require('node:child_process');
  const { ws, element, special, specialFiles } = input;
  const detector = detectorOf(ws);
  const elements = elementDirectoryOf(ws);
  const project = t.Project.create(detector, ws + '/app');
  const reloadedFile = element + '/reloaded.json';
  const file = t.ElementJsonFile.create(elements, reloadedFile);
  const reloaded = t.Project.create(detector, ws + '/reloaded');
  // Replaced by special files after they were read: a reload must not block on them either.
  fs.rmSync(reloadedFile);
  execFileSync('mkfifo', [reloadedFile], { env: input.plainEnv });
  fs.rmSync(ws + '/reloaded/build-profile.json5');
  fs.symlinkSync('/dev/zero', ws + '/reloaded/build-profile.json5');
  t.ElementJsonFile.reload(file);
  t.Project.reload(reloaded);
  emit({
    projects: projectsOf(ws),
    created: special.map((name) => t.Project.create(detector, ws + '/' + name)),
    modules: t.Module.findAll(project).map((m) => m.getUri().fsPath),
    files: t.ElementJsonFile.findAll(elements).map((f) => f.getUri().fsPath),
    createdFiles: specialFiles.map((name) => t.ElementJsonFile.create(elements, element + '/' + name)),
    reloadedContent: file.getContent(),
    reloadedProfile: reloaded.getBuildProfileContent(),
  });
});
