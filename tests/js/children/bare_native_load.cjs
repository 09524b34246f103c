// The native file loaded directly, before the package's loader has run in this environment: what needs
// no JavaScript half works, making a child instance throws an Error that names the loader, and once the
// loader has run (and handed the module its JavaScript half) every load of the environment makes them.
// Starts without runtime.cjs, which would run the loader first.
'use strict';
const path = require('node:path');
const input = require('./input.cjs');

const MARK = '\u0000tessaly-emit\u0000';
const file = process.env.TESSALY_NATIVE_PATH ||
  path.join(path.dirname(process.env.TESSALY_ENTRY), '..', 'build', 'Release', 'tessaly.node');
const bare = { exports: {} };
process.dlopen(bare, file);
const native = bare.exports;

const outcome = (call) => {
  try {
    const value = call();
    return Array.isArray(value) ? value.map((item) => item.constructor.name) : value;
  } catch (error) {
    return [error.constructor.name, error.code, error.message];
  }
};
const detector = native.ProjectDetector.create(native.Uri.file(input.workspace).toString());
const before = {
  uri: native.Uri.file('/x/y').toString(),
  qualifier: native.QualifierUtils.isLanguageCode('en'),
  folder: detector.getWorkspaceFolder().fsPath,
  findAll: outcome(() => native.Project.findAll(detector)),
  nothingFound: outcome(() => native.Project.findAll(native.ProjectDetector.create('file:///nowhere/at/all'))),
};
require(process.env.TESSALY_ENTRY);
const projects = native.Project.findAll(detector);
const after = {
  findAll: projects.map((project) => project.constructor.name),
  parents: projects.map((project) => project.getProjectDetector() === detector),
  profile: typeof projects[0].getParsedBuildProfile().app,
};
process.stdout.write(MARK + JSON.stringify({ before, after }) + '\n');
