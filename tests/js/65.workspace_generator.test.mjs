// The workspace generator of the benchmarks (bench/make-workspace.mjs): the same tree for the same
// options and seed, a manifest whose expected counts are what the module finds in the tree, and a
// command line that replaces only what it wrote itself.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import tessaly from './support/load.mjs';
import { tempBase } from './support/links.mjs';
import { generateWorkspace, makeElementFile, MANIFEST, PRESETS } from '../../bench/make-workspace.mjs';

const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory, ElementJsonFile,
  ElementJsonFileReference, Uri } = tessaly;
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const script = path.join(root, 'bench', 'make-workspace.mjs');
const scratch = fs.mkdtempSync(path.join(tempBase(), 'tessaly-generator-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

let made = 0;
function generate(options) {
  const out = path.join(scratch, `ws${made++}`);
  return { out, manifest: generateWorkspace(out, { ...PRESETS.small, ...options }) };
}

/** Every entry below `dir`: its path, kind and content (file hash or link target). */
function snapshot(dir) {
  const lines = [];
  const visit = (rel) => {
    for (const entry of fs.readdirSync(path.join(dir, rel), { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const child = rel ? `${rel}/${entry.name}` : entry.name;
      const full = path.join(dir, child);
      if (entry.isSymbolicLink()) lines.push(`${child} -> ${fs.readlinkSync(full)}`);
      else if (entry.isDirectory()) {
        lines.push(`${child}/`);
        visit(child);
      } else lines.push(`${child} ${createHash('sha256').update(fs.readFileSync(full)).digest('hex')}`);
    }
  };
  visit('');
  return lines;
}

/** What the module finds, walking from the detector down to every entry. */
function scan(dir) {
  const found = { projects: 0, modules: 0, products: 0, resourceRoots: 0, resourceDirectories: 0, elementDirectories: 0,
    elementFiles: 0, entries: 0 };
  for (const project of Project.findAll(ProjectDetector.create(Uri.file(dir).toString()))) {
    found.projects++;
    for (const module of Module.findAll(project)) {
      found.modules++;
      for (const product of Product.findAll(module)) {
        found.products++;
        for (const resource of Resource.findAll(product)) {
          found.resourceRoots++;
          for (const directory of ResourceDirectory.findAll(resource)) {
            found.resourceDirectories++;
            const elements = ElementDirectory.from(directory);
            if (elements === null) continue;
            found.elementDirectories++;
            for (const file of ElementJsonFile.findAll(elements)) {
              found.elementFiles++;
              found.entries += ElementJsonFileReference.findAll(file).length;
            }
          }
        }
      }
    }
  }
  return found;
}

describe('workspace generator', () => {
  it('writes the same tree and manifest for the same options and seed, another tree for another seed', () => {
    const a = generate({ seed: 7 });
    const b = generate({ seed: 7 });
    const c = generate({ seed: 8 });
    assert.deepEqual(snapshot(b.out), snapshot(a.out));
    assert.deepEqual(b.manifest, a.manifest);
    assert.notDeepEqual(snapshot(c.out), snapshot(a.out));
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(a.out, MANIFEST), 'utf8')), a.manifest);
  });

  it('expects what the module finds, for the small preset and for every kind of target, module and nesting', () => {
    for (const options of [{}, { projects: 9, modules: 6, targets: 6, qualifiers: 15, files: 10, entries: 3, seed: 3 }]) {
      const { out, manifest } = generate(options);
      assert.deepEqual(scan(out), manifest.expected, JSON.stringify(options));
      assert.equal(manifest.expected.projects, options.projects ?? PRESETS.small.projects);
      assert.ok(manifest.expected.entries > 0 && manifest.stats.walked > manifest.stats.files / 2);
    }
  });

  it('counts as entries exactly the items whose name and value are strings', () => {
    const out = path.join(scratch, 'kinds');
    const element = path.join(out, 'app/entry/src/main/resources/base/element');
    fs.mkdirSync(element, { recursive: true });
    fs.writeFileSync(path.join(out, 'app/build-profile.json5'), "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }] }");
    fs.writeFileSync(path.join(out, 'app/entry/build-profile.json5'), "{ targets: [{ name: 'default' }] }");
    const counted = {};
    for (const kind of ['string', 'color', 'float', 'integer', 'boolean', 'plural', 'strarray', 'intarray', 'pattern', 'theme']) {
      const { text, entries } = makeElementFile(kind, 7, { seed: 5 });
      assert.doesNotThrow(() => JSON.parse(text), kind);
      fs.writeFileSync(path.join(element, `${kind}.json`), text);
      counted[kind] = entries;
    }
    const [file] = ElementJsonFile.findAll(ElementDirectory.from(
      ResourceDirectory.findAll(Resource.findAll(Product.findAll(Module.findAll(Project.findAll(
        ProjectDetector.create(Uri.file(out).toString()))[0])[0])[0])[0])[0]));
    assert.ok(file);
    assert.equal(scan(out).entries, Object.values(counted).reduce((x, y) => x + y, 0));
    assert.equal(counted.string, 7);
    assert.equal(counted.plural, 0);
  });

  it('from the command line: prints a summary, refuses to replace a folder it did not write, replaces its own with --force', () => {
    const out = path.join(scratch, 'cli');
    const cli = (...args) => spawnSync(process.execPath, [script, out, ...args], { encoding: 'utf8' });
    const first = cli('--preset', 'small', '--projects', '2');
    assert.equal(first.status, 0, first.stderr);
    const summary = first.stdout.trim().split('\n').at(-1);
    assert.match(summary, /^summary: files=\d+ .*projects=2 /);
    assert.equal(cli().status, 2, 'an existing folder needs --force');
    assert.equal(cli('--force', '--quiet').status, 0);
    assert.equal(JSON.parse(fs.readFileSync(path.join(out, MANIFEST), 'utf8')).expected.projects, PRESETS.small.projects);

    const foreign = path.join(scratch, 'foreign');
    fs.mkdirSync(foreign);
    fs.writeFileSync(path.join(foreign, 'keep.txt'), 'mine');
    const refused = spawnSync(process.execPath, [script, foreign, '--force'], { encoding: 'utf8' });
    assert.equal(refused.status, 2);
    assert.match(refused.stderr, /not written by this script/);
    assert.equal(fs.readFileSync(path.join(foreign, 'keep.txt'), 'utf8'), 'mine');
    assert.equal(spawnSync(process.execPath, [script, path.join(scratch, 'x'), '--preset', 'tiny']).status, 2);
  });
});
