// Entries of a text an editor holds (entriesOfText, lib/internal.cjs) next to ElementJsonFileReference.findAll
// of a file with that content, over generated element files of 10,000 and 100,000 entries (and their
// variants with one trailing comma, which only the tree walk reads).
//
//   node bench/text_entries.mjs [--runs N] [--sizes 10000,100000]
//
// Columns, each the median of N timed runs (default 9) after two warm-up runs, a full collection before
// each run:
//   text         entriesOfText(text): every entry as a plain object, every text cut
//   findAll      ElementJsonFileReference.findAll(file) alone: the entries made, no text cut
//   findAll+get  findAll and every getter of every entry read into the same plain objects
//   via file     what the text took before: write it to a file, ElementJsonFile.create, findAll+get
// Before timing, `text` and `findAll+get` must give the same entries.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fmt, machine, option, require, table, timeMs } from './common.mjs';
import { plainEntry as plain } from '../tests/js/support/entries.mjs';

const tessaly = require('../lib/index.cjs');
const { entriesOfText } = require('../lib/internal.cjs');
const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory, ElementJsonFile,
  ElementJsonFileReference } = tessaly;

if (typeof entriesOfText !== 'function') throw new Error('the loaded native module has no text search (an older build?)');
const runs = Math.max(3, Number(option('runs', '9')));
const sizes = option('sizes', '10000,100000').split(',').map(Number);

const samples = ['OK', 'Cancel', 'Grüße aus Köln', '设置已保存', 'Emoji 😀 ok', 'Line one\\nLine two', 'Ελληνικά'];

/** An element file of `count` entries in groups of 500, laid out as resource files usually are. */
function elementText(count) {
  const groups = [];
  for (let g = 0; g * 500 < count; g++) {
    const entries = [];
    for (let i = g * 500; i < Math.min(count, (g + 1) * 500); i++) {
      entries.push(`    {\n      "name": "entry_${i}",\n      "value": "${samples[i % samples.length]} ${i}"\n    }`);
    }
    groups.push(`  "${['string', 'color', 'float'][g % 3]}": [\n${entries.join(',\n')}\n  ]`);
  }
  return `{\n${groups.join(',\n')}\n}\n`;
}

/** One element directory in a fresh workspace under the temporary folder. */
function elementDirectory(root) {
  const element = path.join(root, 'ws/app/entry/src/main/resources/base/element');
  fs.mkdirSync(element, { recursive: true });
  fs.writeFileSync(path.join(root, 'ws/app/build-profile.json5'), "{ app: {}, modules: [{ srcPath: './entry' }] }\n");
  fs.writeFileSync(path.join(root, 'ws/app/entry/build-profile.json5'), JSON.stringify({ targets: [{ name: 'default' }] }));
  const [project] = Project.findAll(ProjectDetector.create(`file://${path.join(root, 'ws')}`));
  const [product] = Product.findAll(Module.findAll(project)[0]);
  const [resource] = Resource.findAll(product);
  const base = ResourceDirectory.findAll(resource).find((d) => d.getQualifiers() === 'base');
  return { directory: ElementDirectory.from(base), folder: element };
}

const root = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-text-bench-')));
try {
  const { directory, folder } = elementDirectory(root);
  const rows = [];
  for (const count of sizes) {
    const valid = elementText(count);
    // One trailing comma at the end of the last group: the fast path refuses, the tree walk reads it.
    const invalid = valid.replace(/\n  \]\n\}\n$/, ',\n  ]\n}\n');
    for (const [kind, text] of [['valid', valid], ['trailing comma', invalid]]) {
      fs.writeFileSync(path.join(folder, `${kind}-${count}.json`), text);
      const file = ElementJsonFile.create(directory, path.join(folder, `${kind}-${count}.json`));
      assert.deepEqual(entriesOfText(text), ElementJsonFileReference.findAll(file).map(plain));
      const viaFile = () => {
        const written = path.join(folder, 'unsaved.json');
        fs.writeFileSync(written, text);
        return ElementJsonFileReference.findAll(ElementJsonFile.create(directory, written)).map(plain);
      };
      const times = [];
      for (const fn of [
        () => entriesOfText(text),
        () => ElementJsonFileReference.findAll(file),
        () => ElementJsonFileReference.findAll(file).map(plain),
        viaFile,
      ]) {
        times.push(await timeMs(fn, { runs }));
      }
      rows.push([fmt.int(count), kind, (Buffer.byteLength(text) / 1e6).toFixed(2), ...times.map(fmt.ms), fmt.ratio(times[3] / times[0])]);
    }
  }
  console.log(machine());
  console.log(table(['entries', 'text', 'MB', 'text ms', 'findAll ms', 'findAll+get ms', 'via file ms', 'via file / text'], rows));
} finally {
  fs.rmSync(root, { recursive: true, force: true });
}
