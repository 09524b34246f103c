// A product alone keeps its module, project and detector alive.
'use strict';
const { tessaly, input, emit, run, settle } = require('./runtime.cjs');

run(async () => {
  const { ProjectDetector, Project, Module, Product, Resource, Uri } = tessaly;
  const collected = [];
  const registry = new FinalizationRegistry((label) => collected.push(label));
  let product = (() => {
    const detector = ProjectDetector.create(Uri.file(input.ws).toString());
    const [project] = Project.findAll(detector);
    const [module] = Module.findAll(project);
    registry.register(detector, 'detector');
    registry.register(project, 'project');
    registry.register(module, 'module');
    return Product.findAll(module)[0];
  })();

  await settle();
  const held = [...collected];
  const module = product.getModule();
  const chain = [
    product.getName(),
    module.getModuleName(),
    module.getProject().getUri().fsPath,
    module.getProject().getProjectDetector().getWorkspaceFolder().fsPath,
    product.getSourceDirectories()[0].fsPath,
  ];
  emit({ held, chain });
});
