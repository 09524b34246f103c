// A worker thread that holds a thousand entries of the element file of the workspace below
// workerData.root when it exits: its environment's teardown finalizes them, parents possibly before
// their children.
'use strict';
const { parentPort, workerData } = require('node:worker_threads');
const { tessaly: t } = require('./runtime.cjs');

const detector = t.ProjectDetector.create('file://' + workerData.root + '/ws');
const [project] = t.Project.findAll(detector);
const [moduleOfProject] = t.Module.findAll(project);
const [product] = t.Product.findAll(moduleOfProject);
const [resource] = t.Resource.findAll(product);
const element = t.ElementDirectory.from(t.ResourceDirectory.findAll(resource)[0]);
const [file] = t.ElementJsonFile.findAll(element);
globalThis.held = [];
for (let i = 0; i < 500; i++) globalThis.held.push(...t.ElementJsonFileReference.findAll(file));
parentPort.postMessage(globalThis.held.map((r) => r.toJsonFormat()).slice(0, 2).concat(globalThis.held.length));
