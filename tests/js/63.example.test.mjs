// The README's walk example runs against the shipped example workspace and reaches every entry.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import tessaly from './support/load.mjs';

const script = fileURLToPath(new URL('../../examples/walk.mjs', import.meta.url));
const workspace = fileURLToPath(new URL('../../examples/workspace', import.meta.url));

test('examples/walk.mjs prints one line per element entry with both reference forms', () => {
  const run = spawnSync(process.execPath, [script], { encoding: 'utf8', env: process.env });
  assert.equal(run.status, 0, run.stderr);
  const lines = run.stdout.trim().split('\n');
  for (const line of lines) assert.match(line, /^\S*\/\S+ \S+\.json@\d+ app\.(\S+)\.(\S+) \$\1:\2$/u);

  // The same walk done here counts the same entries.
  const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory, ElementJsonFile,
    ElementJsonFileReference, Uri } = tessaly;
  let count = 0;
  for (const project of Project.findAll(ProjectDetector.create(Uri.file(workspace).toString())))
    for (const module of Module.findAll(project))
      for (const product of Product.findAll(module))
        for (const resource of Resource.findAll(product))
          for (const directory of ResourceDirectory.findAll(resource)) {
            const elements = ElementDirectory.from(directory);
            if (elements) for (const file of ElementJsonFile.findAll(elements)) count += ElementJsonFileReference.findAll(file).length;
          }
  assert.ok(count > 0);
  assert.equal(lines.length, count);
});
