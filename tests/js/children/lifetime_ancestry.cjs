// An element reference keeps its whole ancestry alive, and lets it go when it is dropped.
'use strict';
const { input, emit, run, settle } = require('./runtime.cjs');
const chain = require('./chain.cjs');

run(async () => {
  const names = ['ElementJsonFile', 'ElementDirectory', 'ResourceDirectory', 'Resource', 'Product', 'Module',
                 'Project', 'ProjectDetector'];
  const getters = ['getElementJsonFile', 'getElementDirectory', 'getResourceDirectory', 'getResource', 'getProduct',
                   'getModule', 'getProject', 'getProjectDetector'];
  let leaf = null;
  const weak = [];
  // Everything but the last reference of the chain is dropped when this function returns.
  (() => {
    const refs = chain(input.uri);
    leaf = refs.at(-1);
    let object = leaf;
    for (const getter of getters) {
      object = object[getter]();
      weak.push(new WeakRef(object));
    }
  })();
  await settle();

  const whileHeld = (() => {
    const alive = weak.map((w) => w.deref() !== undefined);
    // Walk up again: every parent getter gives the very object that was there before, still usable.
    let object = leaf;
    const same = [];
    const ownKeys = [];
    for (let i = 0; i < getters.length; i++) {
      object = object[getters[i]]();
      same.push(object === weak[i].deref() && object.constructor.name === names[i]);
      // Whatever links a child to its parent is nothing a caller can list.
      ownKeys.push(Reflect.ownKeys(object).length);
    }
    return {
      alive, same, ownKeys,
      workspace: object.getWorkspaceFolder().fsPath,
      fileText: leaf.getElementJsonFile().getContent().length > 0,
      moduleName: leaf.getElementJsonFile().getElementDirectory().getResourceDirectory().getResource()
        .getProduct().getModule().getModuleName(),
      ets: leaf.toEtsFormat(),
    };
  })();

  leaf = null;
  let rounds = 0;
  while (weak.some((w) => w.deref() !== undefined) && rounds < 200) {
    await settle(1);
    rounds++;
  }
  emit({ whileHeld, collected: weak.map((w) => w.deref() === undefined), rounds });
});
