// Projects found and created in a workspace with folders and files this user may not read.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');

run(async () => {
  const { ProjectDetector, Project, Uri } = tessaly;
  const ws = input.ws;
  const detector = ProjectDetector.create(Uri.file(ws).toString());
  emit({
    found: Project.findAll(detector).map((p) => p.getUri().fsPath).sort(),
    created: ['locked/inner', 'noread', 'ok'].map((f) => Project.create(detector, ws + '/' + f) !== null),
  });
});
