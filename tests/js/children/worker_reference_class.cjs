// A worker thread that reports its own ElementJsonFileReference: the name, the number of members and
// the message of a findAll on a value that is no element file.
'use strict';
const { parentPort } = require('node:worker_threads');
const { tessaly } = require('./runtime.cjs');

let message;
try {
  tessaly.ElementJsonFileReference.findAll({});
} catch (e) {
  message = e.message;
}
parentPort.postMessage([
  tessaly.ElementJsonFileReference.name, Object.keys(tessaly.ElementJsonFileReference.prototype).length, message,
]);
