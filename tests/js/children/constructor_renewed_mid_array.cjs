// The module is set up again while a findAll array is being filled: later elements come from the new
// constructor.
'use strict';
const { tessaly, emit, run } = require('./runtime.cjs');
const { firstElementFile } = require('./resource_chain.cjs');

run(async () => {
  const t = tessaly;
  const file = firstElementFile();
  const path = require('node:path');
  const built = process.env.TESSALY_NATIVE_PATH ||
    path.join(path.dirname(process.env.TESSALY_ENTRY), '..', 'build', 'Release', 'tessaly.node');
  let again = null;
  let armed = false;
  // Setting element 2 of a fresh array runs this inherited setter, which loads the module once more
  // while the findAll result is being filled.
  Object.defineProperty(Array.prototype, '2', {
    configurable: true,
    set(value) {
      Object.defineProperty(this, '2', { value, writable: true, enumerable: true, configurable: true });
      if (!armed) return;
      armed = false;
      const holder = { exports: {} };
      process.dlopen(holder, built);
      again = holder.exports;
    },
  });
  armed = true;
  const refs = t.ElementJsonFileReference.findAll(file);
  delete Array.prototype[2];
  emit({
    old: refs.map((r) => r instanceof t.ElementJsonFileReference),
    renewed: refs.map((r) => r instanceof again.ElementJsonFileReference),
    names: refs.map((r) => r.getNameText()),
  });
});
