// A million Uri objects made and dropped, with the resident memory before and after.
'use strict';
const { tessaly, input, emit, run, measure } = require('./runtime.cjs');

run(async () => {
  const { Uri } = tessaly;
  let checksum = 0;
  const memory = await measure(input.total, 10000, (offset, n) => {
    for (let i = 0; i < n; i++) {
      const uri = Uri.file('/ws/app/entry/src/main/resources/' + (offset + i));
      checksum += uri.fsPath.length;
      if (i % 8 === 0) checksum += Uri.dirname(uri).toString().length + Uri.parse(uri.toString()).path.length;
    }
  });
  emit({ ...memory, checksum });
});
