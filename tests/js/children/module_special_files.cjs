// Modules whose build profile is a FIFO, a socket, /dev/zero or a link to one, at creation and at reload.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');

run(async () => {
  const { ProjectDetector, Project, Module } = tessaly;
  const fs = require('node:fs');
  const app = input.app;
  const project = Project.create(ProjectDetector.create('file:///'), app);
  const found = Module.findAll(project).map((m) => m.getModuleName());
  const created = ['fifo', 'socket', 'zero'].map((f) => Module.create(project, app + '/' + f));
  const module = Module.create(project, app + '/ok');
  const reloaded = [];
  for (const [kind, make] of [
    ['fifo', (p) => require('node:child_process').execFileSync('mkfifo', [p])],
    ['zero', (p) => fs.symlinkSync('/dev/zero', p)],
    ['socket', (p) => fs.symlinkSync(app + '/socket/build-profile.json5', p)],
  ]) {
    fs.rmSync(app + '/ok/build-profile.json5');
    make(app + '/ok/build-profile.json5');
    reloaded.push([kind, typeof Module.reload(module), module.getModuleName(), module.getBuildProfileContent()]);
  }
  emit({ found, created, reloaded });
});
