// One reference kept of a thousand keeps the file alive and its own texts whole; the file goes after
// it.
'use strict';
const path = require('node:path');
const { tessaly, emit, run } = require('./runtime.cjs');
const { firstElementFile } = require('./resource_chain.cjs');

run(async () => {
  const t = tessaly;
  const collected = new Set();
  const registry = new FinalizationRegistry((what) => collected.add(what));
  const cycle = async () => {
    globalThis.gc();
    await new Promise((resolve) => setImmediate(resolve));
    await new Promise((resolve) => setImmediate(resolve));
  };
  function keepOne() {
    const file = firstElementFile();
    const refs = t.ElementJsonFileReference.findAll(file);
    registry.register(file, 'file');
    registry.register(refs[0], 'first reference');
    registry.register(refs[999], 'last reference');
    return refs[500];
  }
  (async () => {
    let kept = keepOne();
    for (let i = 0; i < 30; i++) await cycle();
    const whileKept = [...collected].sort();
    const read = (r) => [r.getFullElementType(), r.getElementType(), r.getNameFullText(), r.getNameText(),
      r.getValueFullText(), r.getValueText(), r.getNameStart(), r.getNameEnd(), r.getValueStart(), r.getValueEnd(),
      r.toEtsFormat(), r.toJsonFormat(), r.getElementJsonFile().getUri().fsPath.split(path.sep).at(-1)];
    const fields = read(kept);
    kept = null;
    for (let i = 0; i < 100 && !collected.has('file'); i++) await cycle();
    emit({ whileKept, fields, fileCollected: collected.has('file') });
  })();
});
