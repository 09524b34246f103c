// Chains from detector to element reference made and dropped, with the resident memory before and after.
'use strict';
const { input, emit, run, measure } = require('./runtime.cjs');
const chain = require('./chain.cjs');

run(async () => {
  let found = 0;
  let parentsUsable = true;
  const memory = await measure(input.total, 1000, (offset, n) => {
    for (let i = 0; i < n; i++) {
      const refs = chain(input.uri);
      found += refs.length;
      if (i % 64 === 0) parentsUsable &&= refs[0].getElementJsonFile().getElementDirectory().getUri().fsPath.length > 0;
    }
  });
  emit({ ...memory, found, parentsUsable });
});
