// An element file of unclosed nesting, and the next parse by the same file's parser.
'use strict';
const { input, emit, run } = require('./runtime.cjs');
const elementChain = require('./element_chain.cjs');

run(async () => {
  const { t, elementFile } = elementChain(input.ws);
  const unclosed = elementFile('unclosed.json');
  const before = process.memoryUsage().rss;
  const refs = t.ElementJsonFileReference.findAll(unclosed).length;
  const peak = process.resourceUsage().maxRSS * 1024;
  // The same file's parser serves the next parse as before.
  const again = t.ElementJsonFileReference.findAll(unclosed).length;
  const broken = t.ElementJsonFileReference.findAll(elementFile('broken.json')).map((r) => r.toJsonFormat());
  emit({ refs, again, broken, before, peak });
});
