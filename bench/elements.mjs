// Element-entry benchmark: ElementJsonFileReference.findAll over generated element files of 10,000,
// 100,000 and 1,000,000 entries (the largest text, 88 MB, is far larger than a processor's caches),
// alone, with the getters of the typical request (element type, name, name start, both forms) and with
// every getter of every reference read, next to jsonc-parser locating the same names, values and
// offsets in the same text; then how the cost per entry grows with the file, against the smallest.
//
//   node bench/elements.mjs [--runs N] [--sizes 1000,10000] [--jsonc-up-to N] [--json]
//
// Each figure is the median of N timed runs (default 7) after two warm-up runs, reported per entry.
// jsonc-parser is timed on files of up to --jsonc-up-to entries (default 100,000; about 3 s a run at a
// million). Before timing, both sides must report the same entries: element type, name and value tokens
// as written, and their positions in code points (jsonc-parser's UTF-16 offsets are converted).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

import { preparedRows, rowsOf, typicalRows } from './common.mjs';

const require = createRequire(import.meta.url);
const tessaly = require('../lib/index.cjs');
const jsonc = require('jsonc-parser');

const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory, ElementJsonFile,
  ElementJsonFileReference } = tessaly;

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const runs = Math.max(5, Number(option('runs', '7')));
const sizes = option('sizes', '10000,100000,1000000').split(',').map(Number);
const jsoncUpTo = Number(option('jsonc-up-to', '100000'));
const asJson = process.argv.includes('--json');

// Values as real string resources have them: mostly ASCII, every fifth one in another script, some
// with characters outside the BMP and with escapes.
const samples = [
  'OK', 'Cancel', 'Settings saved', 'Delete %1$s items?', 'Grüße aus Köln', '设置已保存', 'Zurück', '“Quoted” – dash',
  'Emoji 😀 ok', 'Line one\\nLine two', 'Tab\\there', 'Ελληνικά', 'русский текст', 'العربية', '日本語のテキスト',
];

/** An element file of `count` string entries, laid out the way resource files usually are. */
function elementText(count) {
  const parts = ['{\n  "string": [\n'];
  for (let i = 1; i <= count; i++) {
    const value = i % 5 === 0 ? samples[4 + (i % (samples.length - 4))] : `${samples[i % 4]} ${i}`;
    parts.push(`    {\n      "name": "k${i}",\n      "value": "${value}"\n    }${i < count ? ',' : ''}\n`);
  }
  parts.push('  ]\n}\n');
  return parts.join('');
}

/** A workspace with one project, module and target, whose base/element folder holds `files`. */
function makeWorkspace(files) {
  const root = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-bench-')));
  const write = (rel, text) => {
    fs.mkdirSync(path.dirname(path.join(root, rel)), { recursive: true });
    fs.writeFileSync(path.join(root, rel), text);
  };
  write('ws/app/build-profile.json5', "{ app: {}, modules: [{ srcPath: './entry' }] }");
  write('ws/app/entry/build-profile.json5', "{ targets: [{ name: 'default' }] }");
  for (const [name, text] of Object.entries(files)) write(`ws/app/entry/src/main/resources/base/element/${name}`, text);
  const detector = ProjectDetector.create(`file://${root}/ws`);
  const [project] = Project.findAll(detector);
  const [module] = Module.findAll(project);
  const [product] = Product.findAll(module);
  const [resource] = Resource.findAll(product);
  const [base] = ResourceDirectory.findAll(resource);
  const element = ElementDirectory.from(base);
  return { root, element };
}

/** tessaly: every entry with every getter read. */
function tessalyEntries(file) {
  const out = [];
  for (const ref of ElementJsonFileReference.findAll(file)) {
    out.push({
      type: ref.getFullElementType(),
      elementType: ref.getElementType(),
      name: ref.getNameFullText(),
      nameText: ref.getNameText(),
      value: ref.getValueFullText(),
      valueText: ref.getValueText(),
      nameStart: ref.getNameStart(),
      nameEnd: ref.getNameEnd(),
      valueStart: ref.getValueStart(),
      valueEnd: ref.getValueEnd(),
      ets: ref.toEtsFormat(),
      json: ref.toJsonFormat(),
      file: ref.getElementJsonFile(),
    });
  }
  return out;
}

/** tessaly: the getters of the typical request, one row per entry of element type "string". */
const typicalEntries = (file) => typicalRows(ElementJsonFileReference, file);

// What any implementation pays in this engine besides its search: `count` objects of two fields kept
// in one array (the entries findAll gives), and the typical request's rows over strings made in advance.
class TwoFields {
  #a;
  #b;
  constructor(a, b) {
    this.#a = a;
    this.#b = b;
  }
}
function objectsFloor(count) {
  const shared = {};
  const list = [];
  for (let i = 0; i < count; i++) list[i] = new TwoFields(shared, i * 11);
  return list;
}

/**
 * jsonc-parser: one visit over the text, recognising the same layout (top-level object, array members
 * as groups, object elements as candidates, "name"/"value" keys compared as written, string values).
 * With `codePoints`, UTF-16 offsets are turned into code-point positions with a cursor that only moves
 * forward, since offsets arrive in document order.
 */
function jsoncEntries(text, codePoints) {
  let unit = 0;
  let surrogates = 0;
  const position = codePoints
    ? (offset) => {
      for (; unit < offset; unit++) {
        const c = text.charCodeAt(unit);
        if (c >= 0xdc00 && c <= 0xdfff) surrogates++;
      }
      return offset - surrogates;
    }
    : (offset) => offset;

  const out = [];
  // Container stack: 'top' object, 'group' array, 'entry' object, or 'other'.
  const stack = [];
  let key = null;  // the current member key token as written, in the innermost object
  let groupType = null;
  let name = null;
  let value = null;
  jsonc.visit(text, {
    onObjectBegin() {
      const parent = stack.at(-1);
      if (parent === undefined) stack.push('top');
      else if (parent === 'group') {
        stack.push('entry');
        name = value = null;
      } else stack.push('other');
      key = null;
    },
    onObjectProperty(_property, offset, length) {
      key = text.slice(offset, offset + length);
    },
    onArrayBegin() {
      if (stack.at(-1) === 'top') {
        stack.push('group');
        groupType = key;
      } else stack.push('other');
    },
    onArrayEnd() {
      stack.pop();
    },
    onLiteralValue(literal, offset, length) {
      if (stack.at(-1) !== 'entry' || typeof literal !== 'string') return;
      if (key === '"name"') name = [offset, length];
      else if (key === '"value"') value = [offset, length];
    },
    onObjectEnd() {
      if (stack.pop() === 'entry' && name && value) {
        const nameStart = position(name[0]);
        const nameEnd = position(name[0] + name[1]);
        const valueStart = position(value[0]);
        const valueEnd = position(value[0] + value[1]);
        // Name and value come out in text order, which the forward cursor needs.
        out.push({
          type: groupType,
          name: text.slice(name[0], name[0] + name[1]),
          value: text.slice(value[0], value[0] + value[1]),
          nameStart, nameEnd, valueStart, valueEnd,
        });
      }
    },
  });
  return out;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// A full collection before each run, followed by a turn of the event loop so that the finalizers of
// the previous run's instances have run: no run pays for the garbage of another.
setFlagsFromString('--expose-gc');
const gc = runInNewContext('gc');
const settle = async () => {
  gc();
  await new Promise((resolve) => setImmediate(resolve));
  await new Promise((resolve) => setImmediate(resolve));
};

async function time(fn) {
  for (let i = 0; i < 2; i++) fn();
  const samplesNs = [];
  for (let i = 0; i < runs; i++) {
    await settle();
    const start = process.hrtime.bigint();
    fn();
    samplesNs.push(Number(process.hrtime.bigint() - start));
  }
  return median(samplesNs);
}

const texts = Object.fromEntries(sizes.map((n) => [`strings_${n}.json`, elementText(n)]));
const { root, element } = makeWorkspace(texts);
const results = [];
try {
  for (const n of sizes) {
    const name = `strings_${n}.json`;
    const text = texts[name];
    const file = ElementJsonFile.create(element, path.join(element.getUri().fsPath, name));
    assert.equal(file.getContent(), text);

    // Same entries on both sides before anything is timed.
    let ours = tessalyEntries(file);
    const theirs = jsoncEntries(text, true);
    assert.equal(ours.length, n);
    assert.deepEqual(
      ours.map(({ type, name: nm, value, nameStart, nameEnd, valueStart, valueEnd }) =>
        ({ type, name: nm, value, nameStart, nameEnd, valueStart, valueEnd })),
      theirs,
    );
    assert.notEqual([...text].length, text.length, 'the text has characters outside the BMP');
    ours = null;

    const withJsonc = n <= jsoncUpTo;
    const prepared = [preparedRows(file)];
    assert.deepStrictEqual(rowsOf(prepared), typicalEntries(file));
    const row = {
      entries: n,
      bytes: Buffer.byteLength(text),
      findAllNsPerEntry: (await time(() => ElementJsonFileReference.findAll(file))) / n,
      findAllTypicalNsPerEntry: (await time(() => typicalEntries(file))) / n,
      objectsFloorNsPerEntry: (await time(() => objectsFloor(n))) / n,
      rowsFloorNsPerEntry: (await time(() => rowsOf(prepared))) / n,
      findAllGettersNsPerEntry: (await time(() => tessalyEntries(file))) / n,
      jsoncUtf16NsPerEntry: withJsonc ? (await time(() => jsoncEntries(text, false))) / n : null,
      jsoncCodePointsNsPerEntry: withJsonc ? (await time(() => jsoncEntries(text, true))) / n : null,
    };
    // What the module costs per entry beyond what the engine costs for as many entry objects: the
    // search, the packing and the call, apart from the collector's work on the objects the caller keeps.
    row.findAllOwnNsPerEntry = row.findAllNsPerEntry - row.objectsFloorNsPerEntry;
    results.push(row);
  }
} finally {
  fs.rmSync(root, { recursive: true, force: true });
}

if (asJson) {
  console.log(JSON.stringify({ runs, node: process.version, results }, null, 2));
} else {
  const f = (x) => (x === null ? '—' : x.toFixed(0)).padStart(10);
  console.log(`element entries, ns per entry, median of ${runs} runs (node ${process.version})`);
  console.log('   entries      bytes   findAll  +typical  +getters  jsonc(utf16)  jsonc(code points)   objects      rows  findAll−objects');
  for (const r of results) {
    console.log(`${String(r.entries).padStart(10)} ${String(r.bytes).padStart(10)}${f(r.findAllNsPerEntry)}${f(r.findAllTypicalNsPerEntry)}${f(r.findAllGettersNsPerEntry)}${f(r.jsoncUtf16NsPerEntry).padStart(14)}${f(r.jsoncCodePointsNsPerEntry).padStart(20)}${f(r.objectsFloorNsPerEntry)}${f(r.rowsFloorNsPerEntry)}${f(r.findAllOwnNsPerEntry).padStart(17)}`);
  }
  console.log('objects: as many plain objects of two private fields kept in one array; rows: the typical rows over ' +
    'strings made in advance (what the engine costs any implementation, before any search); findAll−objects: ' +
    'what findAll costs beyond the objects (search, packing, the call).');
  const [first] = results;
  const grows = (r, key) => `${(r[key] / first[key]).toFixed(2)}×`;
  console.log(`\ncost per entry against the file of ${first.entries.toLocaleString('en-US')} entries (target ≤ 1.30× at every size):`);
  console.log('   entries   findAll  +typical  +getters   objects      rows  findAll−objects');
  for (const r of results) {
    console.log(`${String(r.entries).padStart(10)}${['findAllNsPerEntry', 'findAllTypicalNsPerEntry', 'findAllGettersNsPerEntry',
      'objectsFloorNsPerEntry', 'rowsFloorNsPerEntry'].map((key) => grows(r, key).padStart(10)).join('')}${grows(r, 'findAllOwnNsPerEntry').padStart(17)}`);
  }
}
