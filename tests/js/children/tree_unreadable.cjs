// Folders and files this user may not list, search or read, met by walks, creates and parse.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');
const { detectorOf, projectsOf, elementDirectoryOf } = require('./tree_walk.cjs');

run(async () => {
  const t = tessaly;
  const { ws } = input;
  const detector = detectorOf(ws);
  const project = t.Project.create(detector, ws + '/app');
  const elements = elementDirectoryOf(ws);
  const resource = elements.getResourceDirectory().getResource();
  const directories = t.ResourceDirectory.findAll(resource);
  const files = t.ElementJsonFile.findAll(elements);
  const locked = files.find((f) => f.getUri().fsPath.endsWith('/locked.json'));
  let parseError = null;
  try { locked.parse(); } catch (error) { parseError = { isError: error instanceof Error, code: typeof error.code }; }
  emit({
    uid: process.getuid(),
    projects: projectsOf(ws),
    created: ['locked/inner', 'listonly', 'searchonly', 'unreadable']
      .map((name) => t.Project.create(detector, ws + '/' + name) !== null),
    modules: t.Module.findAll(project).map((m) => m.getModuleName()),
    directories: directories.map((d) => d.getUri().fsPath),
    lockedElements: directories.map((d) => t.ElementDirectory.from(d)).filter(Boolean)
      .map((e) => [e.getUri().fsPath, t.ElementJsonFile.findAll(e).length]),
    files: files.map((f) => [f.getUri().fsPath, f.getContent().length, t.ElementJsonFileReference.findAll(f).length]),
    parseError,
  });
});
