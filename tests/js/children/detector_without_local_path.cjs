// Detectors for URIs without a local path, and for the working directory, and the projects they find.
'use strict';
const { tessaly, emit, run } = require('./runtime.cjs');

run(async () => {
  const found = (text) => tessaly.Project.findAll(tessaly.ProjectDetector.create(text)).map((p) => p.getUri().fsPath);
  emit({ remote: found('http://host/x'), opaque: found('urn:ws'), here: found(require('node:url').pathToFileURL(process.cwd()).href) });
});
