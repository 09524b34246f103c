// Element files searched at once with findAllAsync, so that their tree parses run on the thread pool
// together: the entries of each and the peak resident memory over what the process held before.
'use strict';
const { input, emit, run } = require('./runtime.cjs');
const elementChain = require('./element_chain.cjs');

run(async () => {
  const { t, elementFile } = elementChain(input.ws);
  const files = input.names.map((name) => elementFile(name));
  const before = process.memoryUsage().rss;
  const found = await Promise.all(files.map((file) => t.ElementJsonFileReference.findAllAsync(file)));
  const peak = process.resourceUsage().maxRSS * 1024;
  emit({ entries: found.map((refs) => refs.map((r) => r.toJsonFormat())), before, peak });
});
