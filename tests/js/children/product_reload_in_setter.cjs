// A setter inherited by the converted objects reloads the module while a target configuration is being converted.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');

run(async () => {
  const { ProjectDetector, Project, Module, Product } = tessaly;
  const fs = require('node:fs');
  const file = input.file;
  const project = Project.create(ProjectDetector.create('file:///'), input.app);
  const [module] = Module.findAll(project);
  const [product] = Product.findAll(module);
  let reloads = 0;
  Object.defineProperty(Object.prototype, 'name', {
    configurable: true,
    set(v) {
      reloads++;
      fs.writeFileSync(file, '{ targets: [{ name: "default", other: "' + 'y'.repeat(256) + reloads + '" }] }');
      Module.reload(module);
      Object.defineProperty(this, 'name', { value: v, enumerable: true, writable: true, configurable: true });
    },
  });
  const seen = [];
  for (let i = 0; i < 50; i++) seen.push(JSON.stringify(product.getCurrentTargetConfig()));
  emit({ first: seen[0], second: seen[1] });
});
