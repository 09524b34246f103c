// A worker thread that makes two thousand Uri objects and a detector of its own and reports the last
// path and the projects found.
'use strict';
const { parentPort } = require('node:worker_threads');
const { tessaly } = require('./runtime.cjs');

const { Uri, ProjectDetector, Project } = tessaly;
const results = [];
for (let i = 0; i < 2000; i++) results.push(Uri.file('/w/' + i).fsPath);
const detector = ProjectDetector.create('file:///nowhere-for-tessaly');
parentPort.postMessage({ last: results.at(-1), projects: Project.findAll(detector).length });
