// Only references leave the walk: the whole chain of ancestors stays alive with them and is collected
// after them, nearest first.
'use strict';
const path = require('node:path');
const { emit, run } = require('./runtime.cjs');

run(async () => {
  const root = process.env.TESSALY_ROOT;
  const levels = ['file', 'elementDirectory', 'resourceDirectory', 'resource', 'product', 'module', 'project', 'detector'];
  const collected = new Set();
  const registry = new FinalizationRegistry((level) => collected.add(level));
  const cycle = async () => {
    globalThis.gc();
    await new Promise((resolve) => setImmediate(resolve));
    await new Promise((resolve) => setImmediate(resolve));
  };

  // Only the references leave this function; every ancestor is unreachable from JavaScript.
  function references() {
    const { t, resource } = require('./resource_chain.cjs')();
    const element = t.ElementDirectory.from(t.ResourceDirectory.findAll(resource)[0]);
    const [file] = t.ElementJsonFile.findAll(element);
    return t.ElementJsonFileReference.findAll(file);
  }
  let refs = references();
  for (let i = 0; i < 20; i++) await cycle();

  const chain = [];
  let node = refs[0].getElementJsonFile();
  chain.push(node.getContent());
  node = node.getElementDirectory(); chain.push(node.getUri().fsPath.split(path.sep).slice(-2).join('/'));
  node = node.getResourceDirectory(); chain.push(node.getQualifiers());
  node = node.getResource(); chain.push(node.getUri().fsPath.split(path.sep).at(-1));
  node = node.getProduct(); chain.push(node.getName());
  node = node.getModule(); chain.push(node.getUri().fsPath.split(path.sep).at(-1));
  node = node.getProject(); chain.push(node.getUri().fsPath.split(path.sep).at(-1));
  node = node.getProjectDetector(); chain.push(node.getWorkspaceFolder().fsPath === path.join(root, 'ws'));
  node = null;

  // Register every ancestor, then let the references go.
  let up = refs[0].getElementJsonFile();
  registry.register(up, 'file');
  for (const [level, step] of [
    ['elementDirectory', 'getElementDirectory'], ['resourceDirectory', 'getResourceDirectory'],
    ['resource', 'getResource'], ['product', 'getProduct'], ['module', 'getModule'],
    ['project', 'getProject'], ['detector', 'getProjectDetector'],
  ]) {
    up = up[step]();
    registry.register(up, level);
  }
  up = null;
  for (let i = 0; i < 10; i++) await cycle();
  const whileHeld = [...collected];
  refs = null;
  for (let i = 0; i < 100 && collected.size < levels.length; i++) await cycle();
  emit({ chain, whileHeld, collected: levels.filter((l) => collected.has(l)) });
});
