// Projects whose build profile is a FIFO, a socket, /dev/zero or a link to one, at creation and at reload.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');

run(async () => {
  const { ProjectDetector, Project, Uri } = tessaly;
  const ws = input.ws;
  const detector = ProjectDetector.create(Uri.file(ws).toString());
  const created = ['fifo', 'socket', 'zero', 'tofifo'].map((f) => Project.create(detector, ws + '/' + f));
  const found = Project.findAll(detector).map((p) => p.getUri().fsPath);
  const project = Project.create(detector, ws + '/later');
  const fs = require('node:fs');
  const results = [];
  for (const make of [
    (p) => require('node:child_process').execFileSync('mkfifo', [p]),
    (p) => fs.symlinkSync('/dev/zero', p),
    (p) => fs.symlinkSync(ws + '/socket/build-profile.json5', p),
  ]) {
    fs.rmSync(ws + '/later/build-profile.json5');
    make(ws + '/later/build-profile.json5');
    results.push([typeof Project.reload(project), project.getBuildProfileContent()]);
  }
  emit({ created, found, results });
});
