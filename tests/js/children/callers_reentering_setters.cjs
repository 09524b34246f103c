// Setters on Object.prototype and Array.prototype for the names in `keys`, which re-enter the module
// from inside every result conversion, while twenty rounds read the whole small workspace at `uri`
// (project folder `app`; source folders given relative to the workspace folder, `rootLength` long).
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');
const chain = require('./chain.cjs');

run(async () => {
  const t = tessaly;
  const { uri, app, rootLength, keys } = input;
  let live = [];
  let reentered = 0;
  let depth = 0;
  // Runs from inside a conversion: reloads everything made so far and drops it; every few times it
  // also collects and walks the workspace again, whose own conversions run the setters once more
  // (one level deep: further down they only count).
  const reenter = () => {
    reentered++;
    for (const object of live) {
      if (object instanceof t.Project) t.Project.reload(object);
      if (object instanceof t.Module) t.Module.reload(object);
      if (object instanceof t.ElementJsonFile) t.ElementJsonFile.reload(object);
    }
    live = [];
    if (depth > 0 || reentered % 8 !== 0) return;
    depth++;
    try {
      globalThis.gc();
      live.push(...chain(uri).map((ref) => ref.getElementJsonFile()));
    } finally {
      depth--;
    }
  };
  // Each setter re-enters first and then defines the property as a plain assignment would, so results
  // stay whole.
  for (const key of keys) {
    for (const proto of [Object.prototype, Array.prototype]) {
      Object.defineProperty(proto, key, {
        configurable: true,
        get() { return undefined; },
        set(value) {
          reenter();
          Object.defineProperty(this, key, { value, writable: true, enumerable: true, configurable: true });
        },
      });
    }
  }
  const rounds = [];
  for (let round = 0; round < 20; round++) {
    const detector = t.ProjectDetector.create(uri);
    const project = t.Project.create(detector, app);
    live.push(project);
    const module = t.Module.findAll(project)[0];
    live.push(module);
    const [product] = t.Product.findAll(module);
    // Directories are listed in the system's order: everything per element file is sorted by path.
    const refs = chain(uri).sort((a, b) =>
      a.getElementJsonFile().getUri().fsPath.localeCompare(b.getElementJsonFile().getUri().fsPath));
    const file = refs[0].getElementJsonFile();
    live.push(file);
    rounds.push(JSON.stringify({
      projects: t.Project.findAll(detector).length,
      profile: project.getParsedBuildProfile(),
      moduleProfile: module.getParsedBuildProfile(),
      target: product.getCurrentTargetConfig(),
      sources: product.getSourceDirectories().map((u) => u.fsPath.slice(rootLength)),
      qualifiers: t.QualifierUtils.analyzeQualifier('mcc460_mnc00-zh_Hans_CN-vertical-phone-dark-xxldpi'),
      directories: refs.map((r) => r.getElementJsonFile().getElementDirectory().getResourceDirectory().getQualifiers()),
      parsed: file.parse(),
      refs: t.ElementJsonFileReference.findAll(file).map((r) => r.toJsonFormat()),
      chain: refs.map((r) => r.toEtsFormat()),
    }));
  }
  for (const key of keys) {
    delete Object.prototype[key];
    delete Array.prototype[key];
  }
  globalThis.gc();
  emit({ reentered, rounds });
});
