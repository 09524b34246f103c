// Resource roots found and created by a user who may not search some of the folders.
'use strict';
const { emit, run } = require('./runtime.cjs');

run(async () => {
  const { t, root, product } = require('./resource_chain.cjs')();
  const all = t.Resource.findAll(product).map((r) => r.getUri().fsPath);
  const created = t.Resource.create(product, root + '/ws/app/entry/locked/resources');
  emit({ all, created });
});
