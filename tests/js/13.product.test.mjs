// Product: one per element of the module's "targets"; the target looked up by name in the module's
// current build profile; source and resource folders, configured or conventional; errors; lifetime.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import tessaly from './support/load.mjs';
import { withTree } from './support/workspace.mjs';
import { runChild } from './support/child.mjs';
import { expectThrows } from './support/errors.mjs';
import { windows } from './support/platform.mjs';

const { ProjectDetector, Project, Module, Product, Resource, Uri } = tessaly;

/// A workspace with one project whose one module ("entry") has the given "targets" text.
async function withModule(targets, body) {
  return withTree({
    'ws/app/build-profile.json5': '{ app: {}, modules: [{ srcPath: "./entry" }] }',
    'ws/app/entry/build-profile.json5': `{ name: "entry", targets: ${targets} }`,
  }, (tree) => {
    const project = Project.create(ProjectDetector.create(Uri.file(tree.path('ws')).toString()), tree.path('ws/app'));
    const [module] = Module.findAll(project);
    return body({ tree, project, module, folder: tree.path('ws/app/entry') });
  });
}

const hrefs = (uris) => uris.map((u) => {
  assert.ok(u instanceof Uri);
  return u.toString();
});

test('findAll: one product per target, in order, each keeping its module', async () => {
  await withModule('[{ name: "default" }, { name: "test" }, { name: "default" }]', ({ module }) => {
    const products = Product.findAll(module);
    assert.deepEqual(products.map((p) => p.getName()), ['default', 'test', 'default']);
    for (const p of products) {
      assert.ok(p instanceof Product);
      assert.equal(p.getModule(), module);
      assert.equal(p.getModule('ignored'), module);
    }
    assert.equal(new Set(products).size, 3);
    assert.notEqual(Product.findAll(module)[0], products[0]);
  });
});

test('source and resource folders: configured roots, normalised, or the conventional folders', async () => {
  const cases = [
    // target, source folders, resource folders (relative to the module folder unless absolute)
    [{ name: 'default' }, ['src/main'], ['src/main/resources']],
    [{ name: 'test' }, ['src/test'], ['src/test/resources']],
    [{ name: 'Default' }, ['src/Default'], ['src/Default/resources']],
    [{ name: 'a b' }, ['src/a b'], ['src/a b/resources']],
    [{ name: 'pro', source: { sourceRoots: ['./src/main', './src/feature/../extra'] } }, ['src/main', 'src/extra'], ['src/pro/resources']],
    [{ name: 's1', source: { sourceRoots: [] } }, ['src/s1'], ['src/s1/resources']],
    [{ name: 's2', source: {} }, ['src/s2'], ['src/s2/resources']],
    [{ name: 's3', source: { sourceRoots: [7] } }, [''], ['src/s3/resources']],
    [{ name: 's4', source: { sourceRoots: ['/abs/x/../y/'] } }, ['/abs/y'], ['src/s4/resources']],
    [{ name: 's5', source: 'src' }, ['src/s5'], ['src/s5/resources']],
    [{ name: 's6', source: { sourceRoots: 'src' } }, ['src/s6'], ['src/s6/resources']],
    [{ name: 's7', source: { other: ['x'] } }, ['src/s7'], ['src/s7/resources']],
    [{ name: 's8', source: { sourceRoots: ['a', 'a', '', './'] } }, ['a', 'a', '', ''], ['src/s8/resources']],
    [{ name: 's9', source: ['x'] }, ['src/s9'], ['src/s9/resources']],
    [{ name: 's10', source: { sourceRoots: ['../../outside', 'a//b/./c/'] } }, ['../../outside', 'a/b/c'], ['src/s10/resources']],
    [{ name: 'r1', resource: { directories: ['./src/main/resources', '../common/resources'] } }, ['src/r1'], ['src/main/resources', '../common/resources']],
    [{ name: 'r2', resource: { directories: [] } }, ['src/r2'], ['src/r2/resources']],
    [{ name: 'r3', resource: { directories: [null, 'res'] } }, ['src/r3'], ['', 'res']],
    [{ name: 'r4', resource: {}, source: { sourceRoots: ['gen'] } }, ['gen'], ['src/r4/resources']],
    [{ name: 'r5', resource: { sourceRoots: ['x'] }, source: { directories: ['y'] } }, ['src/r5'], ['src/r5/resources']],
  ];
  await withModule(JSON.stringify(cases.map(([target]) => target)), ({ module, folder }) => {
    const resolve = (relative) => {
      if (relative.startsWith('/')) return relative;
      // Expected folders are written already normalised; a ".." climbs out of the module folder.
      const parts = folder.split(path.sep);
      for (const part of relative.split('/').filter(Boolean)) {
        if (part === '..') parts.pop();
        else parts.push(part);
      }
      return parts.join(path.sep);
    };
    const products = Product.findAll(module);
    cases.forEach(([target, sources, resources], i) => {
      const product = products[i];
      const label = JSON.stringify(target);
      assert.equal(product.getName(), target.name, label);
      assert.deepEqual(product.getCurrentTargetConfig(), target, label);
      assert.deepEqual(hrefs(product.getSourceDirectories()), sources.map((s) => Uri.file(resolve(s)).toString()), `${label} sources`);
      assert.deepEqual(hrefs(product.getResourceDirectories()), resources.map((r) => Uri.file(resolve(r)).toString()), `${label} resources`);
    });
    // The folders are handed out whether or not they exist, as new objects on every call.
    assert.notEqual(products[0].getSourceDirectories()[0], products[0].getSourceDirectories()[0]);
  });
});

test('the conventional folder is joined, not normalised', async () => {
  await withModule('[{ name: "../up" }, { name: "./here" }]', ({ module, folder }) => {
    const [up, here] = Product.findAll(module);
    assert.deepEqual(hrefs(up.getSourceDirectories()), [Uri.file(`${folder}/src/../up`).toString()]);
    // Kept as joined on Linux, where a link can make ".." another folder than the parent; Windows
    // removes ".." as it opens a path, and so does its Uri.file.
    assert.ok(up.getSourceDirectories()[0].toString().endsWith(windows ? '/entry/up' : '/src/../up'));
    assert.deepEqual(hrefs(up.getResourceDirectories()), [Uri.file(`${folder}/src/../up/resources`).toString()]);
    assert.deepEqual(hrefs(here.getSourceDirectories()), [Uri.file(`${folder}/src/here`).toString()]);
  });
});

test('targets without a string name: an empty name, and the first such target as configuration', async () => {
  const targets = [
    { name: 'a' },
    { source: { sourceRoots: ['first'] } },
    { name: 5, source: { sourceRoots: ['second'] } },
    { name: '' },
  ];
  await withModule(JSON.stringify(targets), ({ module }) => {
    const products = Product.findAll(module);
    assert.deepEqual(products.map((p) => p.getName()), ['a', '', '', '']);
    for (const p of products.slice(1)) {
      assert.deepEqual(p.getCurrentTargetConfig(), targets[1]);
      assert.deepEqual(p.getSourceDirectories().map((u) => u.fsPath), [path.join(module.getUri().fsPath, 'first')]);
    }
  });
  // Elements that are not objects still make products; their configuration is the element itself.
  await withModule('["str", 7, { name: "x" }, null]', ({ module, folder }) => {
    const products = Product.findAll(module);
    assert.deepEqual(products.map((p) => p.getName()), ['', '', 'x', '']);
    assert.equal(products[0].getCurrentTargetConfig(), 'str');
    assert.equal(products[3].getCurrentTargetConfig(), 'str');
    // The empty target directory name leaves the conventional folder at src/.
    assert.deepEqual(products[0].getSourceDirectories().map((u) => u.fsPath), [path.join(folder, 'src')]);
    assert.deepEqual(products[0].getResourceDirectories().map((u) => u.fsPath), [path.join(folder, 'src/resources')]);
  });
});

test('a null target: its product has the empty name and no configuration, so no folders', async () => {
  // The lookup of the empty name stops at the first element without a string name: the null one,
  // also when an object without "name" comes after it.
  const cases = [
    ['[null, { name: "x" }]', ['', 'x']],
    ['[{ name: "x" }, null, { source: { sourceRoots: ["s"] } }]', ['x', '', '']],
  ];
  for (const [targets, names] of cases) {
    await withModule(targets, ({ module }) => {
      const products = Product.findAll(module);
      assert.deepEqual(products.map((p) => p.getName()), names);
      for (const p of products.filter((p) => p.getName() === '')) {
        assert.equal(p.getCurrentTargetConfig(), null, targets);
        assert.deepEqual(p.getSourceDirectories(), [], targets);
        assert.deepEqual(p.getResourceDirectories(), [], targets);
        assert.deepEqual(Resource.findAll(p), [], targets);
      }
      const x = products.find((p) => p.getName() === 'x');
      assert.deepEqual(x.getCurrentTargetConfig(), { name: 'x' });
      assert.equal(Resource.findAll(x).length, 1);
    });
  }
});

test('two targets with one name: both products look up the first', async () => {
  const targets = [{ name: 'default', source: { sourceRoots: ['one'] } }, { name: 'default', source: { sourceRoots: ['two'] } }];
  await withModule(JSON.stringify(targets), ({ module, folder }) => {
    const products = Product.findAll(module);
    assert.equal(products.length, 2);
    for (const p of products) {
      assert.deepEqual(p.getCurrentTargetConfig(), targets[0]);
      assert.deepEqual(p.getSourceDirectories().map((u) => u.fsPath), [path.join(folder, 'one')]);
    }
  });
});

test('getCurrentTargetConfig gives a copy', async () => {
  await withModule('[{ name: "default", source: { sourceRoots: ["a"] } }]', ({ module }) => {
    const [product] = Product.findAll(module);
    const config = product.getCurrentTargetConfig();
    config.source.sourceRoots.push('b');
    config.name = 'other';
    assert.deepEqual(product.getCurrentTargetConfig(), { name: 'default', source: { sourceRoots: ['a'] } });
    assert.deepEqual(module.getParsedBuildProfile().targets[0].source.sourceRoots, ['a']);
  });
});

test('products read the module as it is now: a reload is seen by products made before it', async () => {
  await withModule('[{ name: "default" }, { name: "test" }]', async ({ tree, module, folder }) => {
    const [main, testing] = Product.findAll(module);
    await tree.add({
      'ws/app/entry/build-profile.json5':
        '{ name: "entry", targets: [{ name: "default", source: { sourceRoots: ["gen"] }, resource: { directories: ["res"] } }] }',
    });
    Module.reload(module);
    assert.equal(testing.getCurrentTargetConfig(), null);
    assert.deepEqual(testing.getSourceDirectories(), []);
    assert.deepEqual(testing.getResourceDirectories(), []);
    assert.equal(testing.getName(), 'test');
    assert.deepEqual(main.getSourceDirectories().map((u) => u.fsPath), [path.join(folder, 'gen')]);
    assert.deepEqual(main.getResourceDirectories().map((u) => u.fsPath), [path.join(folder, 'res')]);
    assert.deepEqual(Product.findAll(module).map((p) => p.getName()), ['default']);
    // A module whose targets array is empty has no products.
    await tree.add({ 'ws/app/entry/build-profile.json5': '{ targets: [] }' });
    Module.reload(module);
    assert.deepEqual(Product.findAll(module), []);
    assert.equal(main.getCurrentTargetConfig(), null);
  });
});

test('argument errors: statuses and messages', async () => {
  await withModule('[{ name: "default" }]', ({ project, module }) => {
    const [product] = Product.findAll(module);
    const message = 'Unwrap value [tessaly::module::Module] from class Reference failed';
    expectThrows([
      [() => Product.findAll(project), message, 'InvalidArg'],
      [() => Product.findAll(project.getProjectDetector()), message, 'InvalidArg'],
      [() => Product.findAll(product), message, 'InvalidArg'],
      [() => Product.findAll(module.getUri()), message, 'InvalidArg'],
      [() => Product.findAll({}), message, 'InvalidArg'],
      [() => Product.findAll(undefined), message, 'InvalidArg'],
      [() => Product.findAll('entry'), message, 'InvalidArg'],
    ]);
    for (const name of ['getName', 'getModule', 'getSourceDirectories', 'getResourceDirectories', 'getCurrentTargetConfig']) {
      assert.throws(() => Product.prototype[name].call(module), TypeError, name);
    }
  });
});

test('lifetime: a product alone keeps its module, project and detector alive', async () => {
  await withModule('[{ name: "default" }]', ({ tree }) => {
    const { value } = runChild('product_keeps_ancestors.cjs', { input: { ws: tree.path('ws') }, flags: ['--expose-gc'] });
    assert.deepEqual(value.held, []);
    assert.deepEqual(value.chain, [
      'default', 'entry', tree.path('ws/app'), tree.path('ws'), tree.path('ws/app/entry/src/main'),
    ]);
  });
});

test('getCurrentTargetConfig converts a copy: a setter that reloads the module midway changes nothing seen', async () => {
  const target = { name: 'default', resource: { directories: ['r'] }, source: { sourceRoots: ['s'] }, zz: 'x'.repeat(64) };
  await withModule(JSON.stringify([target]), ({ tree }) => {
    // Setting "name" on the new object runs a setter inherited from Object.prototype, which rewrites the
    // module's file and reloads the module while the old target is still being converted.
    const { value } = runChild('product_reload_in_setter.cjs', { input: { file: tree.path('ws/app/entry/build-profile.json5'), app: tree.path('ws/app') } });
    assert.deepEqual(JSON.parse(value.first), target);
    assert.deepEqual(JSON.parse(value.second), { name: 'default', other: `${'y'.repeat(256)}1` });
  });
});
