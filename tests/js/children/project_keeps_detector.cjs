// Which detectors are collected while projects made from them live, and after.
'use strict';
const { tessaly, input, emit, run, settle } = require('./runtime.cjs');

run(async () => {
  const { ProjectDetector, Project, Uri } = tessaly;
  const text = Uri.file(input.ws).toString();
  const collected = new Set();
  const registry = new FinalizationRegistry((label) => collected.add(label));

  let projects = (() => {
    const kept = ProjectDetector.create(text);
    registry.register(kept, 'kept');
    return Project.findAll(kept);
  })();
  (() => {
    const dropped = ProjectDetector.create(text);
    registry.register(dropped, 'dropped');
    // A failing second argument must give back the reference taken from the first.
    for (let i = 0; i < 3; i++) {
      try { Project.create(dropped, 5); } catch {}
    }
    Project.create(dropped, input.nothing);
    Project.create(dropped, input.entry);
  })();
  await settle();
  const whileHeld = [...collected].sort();
  const folder = projects[0].getProjectDetector().getWorkspaceFolder().fsPath;
  const again = Project.findAll(projects[0].getProjectDetector()).length;
  projects = null;
  await settle();
  emit({ whileHeld, folder, again, afterRelease: [...collected].sort() });
});
