// Requests made back to back without the event loop turning: the whole chain from the detector to the
// reference forms of every string entry, `input.total` times after a first one. Gives the resident
// memory after the first request, the peak over the first half and the peak over all of them.
'use strict';
const { tessaly, input, emit } = require('./runtime.cjs');

function request() {
  let strings = 0;
  const detector = tessaly.ProjectDetector.create(input.uri);
  for (const project of tessaly.Project.findAll(detector)) {
    for (const module of tessaly.Module.findAll(project)) {
      for (const product of tessaly.Product.findAll(module)) {
        for (const resource of tessaly.Resource.findAll(product)) {
          for (const directory of tessaly.ResourceDirectory.findAll(resource)) {
            const elements = tessaly.ElementDirectory.from(directory);
            if (elements === null) continue;
            for (const file of tessaly.ElementJsonFile.findAll(elements)) {
              for (const reference of tessaly.ElementJsonFileReference.findAll(file)) {
                if (reference.getElementType() !== 'string') continue;
                if (reference.toEtsFormat().length + reference.toJsonFormat().length > 0) strings++;
              }
            }
          }
        }
      }
    }
  }
  return strings;
}

const strings = request();
const one = process.memoryUsage().rss;
let peak = one;
let firstHalf = one;
let same = true;
for (let i = 0; i < input.total; i++) {
  same &&= request() === strings;
  peak = Math.max(peak, process.memoryUsage().rss);
  if (i === Math.floor(input.total / 2)) firstHalf = peak;
}
emit({ strings, same, one, firstHalf, peak });
