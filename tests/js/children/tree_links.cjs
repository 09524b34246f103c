// A workspace full of symbolic link loops: what the walks and the creates make of it.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');
const { detectorOf, projectsOf, elementDirectoryOf } = require('./tree_walk.cjs');

run(async () => {
  const t = tessaly;
  const { ws } = input;
  const detector = detectorOf(ws);
  const elements = elementDirectoryOf(ws);
  const resource = elements.getResourceDirectory().getResource();
  const loopDetector = detectorOf(ws + '/self');
  emit({
    projects: projectsOf(ws),
    modules: t.Module.findAll(t.Project.create(detector, ws + '/app')).map((m) => m.getUri().fsPath),
    loopProject: t.Project.create(detector, ws + '/p2'),
    selfProject: t.Project.create(detector, ws + '/self'),
    fromLoopRoot: t.Project.findAll(loopDetector).length,
    files: t.ElementJsonFile.findAll(elements).map((f) => f.getUri().fsPath),
    loopFiles: ['x.json', 'y.json', 'z.json'].map((name) => t.ElementJsonFile.create(elements, input.element + '/' + name)),
    directories: t.ResourceDirectory.findAll(resource).map((d) => d.getUri().fsPath),
    darkLink: t.ResourceDirectory.create(resource, input.dark) !== null,
  });
});
