// Target lookup: a module with N build targets, and for every one of its products the answers that
// look the product's target up (getCurrentTargetConfig, getSourceDirectories, getResourceDirectories and
// Resource.findAll). Each lookup goes through an index by name, so the chain over every product should
// grow with N, not with N²: the table gives the time per product at 2,000 and 20,000 targets.
//
//   node bench/targets.mjs [--runs N] [--sizes 2000,20000]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fmt, loadModule, machine, option, table, timeRounds } from './common.mjs';

const { ProjectDetector, Project, Module, Product, Resource } = loadModule();
const runs = Math.max(3, Number(option('runs', '5')));
const sizes = option('sizes', '2000,20000').split(',').map(Number);

function moduleWithTargets(count) {
  const root = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-targets-')));
  fs.mkdirSync(path.join(root, 'ws', 'app', 'entry'), { recursive: true });
  fs.writeFileSync(path.join(root, 'ws', 'app', 'build-profile.json5'), "{ app: {}, modules: [{ srcPath: './entry' }] }");
  const targets = Array.from({ length: count }, (_, i) =>
    `{ name: "target${i}", source: { sourceRoots: ["./src/t${i}"] }, resource: { directories: ["./src/t${i}/resources"] } }`);
  fs.writeFileSync(path.join(root, 'ws', 'app', 'entry', 'build-profile.json5'), `{ targets: [${targets.join(',')}] }`);
  const [project] = Project.findAll(ProjectDetector.create(`file://${root}/ws`));
  const [module] = Module.findAll(project);
  return { root, module };
}

const rows = [];
let first = null;
for (const count of sizes) {
  const { root, module } = moduleWithTargets(count);
  const products = Product.findAll(module);
  const chain = () => {
    let n = 0;
    for (const product of products) {
      n += product.getCurrentTargetConfig() === null ? 0 : 1;
      n += product.getSourceDirectories().length + product.getResourceDirectories().length;
      n += Resource.findAll(product).length;
    }
    return n;
  };
  chain();
  const { ms } = await timeRounds({ ms: chain }, { runs });
  const perProduct = (ms * 1e3) / count;
  first ??= perProduct;
  rows.push([fmt.int(count), fmt.ms(ms), perProduct.toFixed(2), fmt.ratio(perProduct / first)]);
  fs.rmSync(root, { recursive: true, force: true });
}
console.log('### Target lookup: every product of one module, four answers each\n');
console.log(table(['targets', 'ms for all products', 'µs per product', '× smallest'], rows));
console.log(`\n${runs} runs each; ${machine()}.`);
