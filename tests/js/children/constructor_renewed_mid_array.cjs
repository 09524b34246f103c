// The native module is set up again while a findAll array is being filled: later elements come from the
// new constructor. The entries' class is the package's own, which a native module set up again does not
// change.
'use strict';
const { tessaly, emit, run } = require('./runtime.cjs');
const resourceChain = require('./resource_chain.cjs');

run(async () => {
  const { t, resource } = resourceChain();
  const element = t.ElementDirectory.from(t.ResourceDirectory.findAll(resource)[0]);
  const path = require('node:path');
  const built = process.env.TESSALY_NATIVE_PATH ||
    path.join(path.dirname(process.env.TESSALY_ENTRY), '..', 'build', 'Release', 'tessaly.node');
  let again = null;
  let armed = false;
  // Setting element 2 of a fresh array runs this inherited setter, which loads the native module once
  // more while a findAll result is being filled.
  Object.defineProperty(Array.prototype, '2', {
    configurable: true,
    set(value) {
      Object.defineProperty(this, '2', { value, writable: true, enumerable: true, configurable: true });
      if (!armed) return;
      armed = false;
      const holder = { exports: {} };
      process.dlopen(holder, built);
      again ??= holder.exports;
    },
  });
  armed = true;
  const elementFiles = t.ElementJsonFile.findAll(element);
  armed = true;
  const refs = t.ElementJsonFileReference.findAll(elementFiles[0]);
  delete Array.prototype[2];
  emit({
    old: elementFiles.map((f) => f instanceof t.ElementJsonFile),
    renewed: elementFiles.map((f) => f instanceof again.ElementJsonFile),
    refs: refs.map((r) => r instanceof tessaly.ElementJsonFileReference),
    names: refs.map((r) => r.getNameText()),
    again: again.ElementJsonFileReference === undefined,
  });
});
