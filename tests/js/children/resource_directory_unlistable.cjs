// Resource directories found and created by a user who may not list or read some of the folders.
'use strict';
const path = require('node:path');
const { emit, run } = require('./runtime.cjs');

run(async () => {
  const { t, root, product, resource } = require('./resource_chain.cjs')();
  const list = (res) => t.ResourceDirectory.findAll(res).map((d) => d.getUri().fsPath.split(path.sep).at(-1)).sort();
  const closed = t.Resource.create(product, root + '/closed');
  emit({
    main: list(resource),
    closed: list(closed),
    // create needs only the metadata of the folder itself
    created: t.ResourceDirectory.create(closed, root + '/closed/base')?.getQualifiers() ?? null,
  });
});
