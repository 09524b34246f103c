// The typical request end to end: every entry of element type "string" of a generated workspace with
// both reference forms, from ProjectDetector.create down, against the plain JavaScript pipeline of
// bench/pipeline.mjs (fdir + json5 + jsonc-parser). Then the element stage alone (all element files of
// the workspace: ElementJsonFileReference.findAll + every getter against jsonc-parser on the same
// texts), and the peak resident memory of each request, each run once in a child process of its own.
// Both sides must give the same entries before anything is timed.
//
//   node bench/request.mjs [--preset large] [--runs N] [--rss-runs N]
//
// The request lists are compared as sets ordered by file and position: the module lists directories in
// the order the system gives, fdir and readdirSync in sorted order.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { childPeakRss, elementJsonFiles, flag, fmt, loadModule, machine, median, moduleEntries, nativePath, option, table, timeRounds, workspace } from './common.mjs';
import { elementEntries, stringEntries } from './pipeline.mjs';

const { ElementJsonFileReference } = loadModule();

// ---- child mode: one request, then its peak resident set ------------------------------------------

const childAt = process.argv.indexOf('--child');
if (childAt >= 0) {
  const side = process.argv[childAt + 1];
  const root = process.argv[childAt + 2];
  const entries = side === 'module' ? moduleEntries(root) : stringEntries(root);
  const { maxRSS } = process.resourceUsage();
  console.log(JSON.stringify({ side, entries: entries.length, maxRssMB: maxRSS / 1024 }));
  process.exit(0);
}

// ---- the stages ------------------------------------------------------------------------------------

const preset = option('preset', 'large');
const runs = Math.max(3, Number(option('runs', '7')));
const rssRuns = Math.max(1, Number(option('rss-runs', '3')));
const { root, summary } = workspace(preset);

const self = fileURLToPath(import.meta.url);
// First, while this process is still small.
const rss = { module: [], pipeline: [] };
let rssVia = '';
for (let i = 0; i < rssRuns; i++) {
  for (const side of ['module', 'pipeline']) {
    const child = childPeakRss([self, '--child', side, root]);
    rss[side].push(child.maxRssMB);
    rss[`${side}Entries`] = child.entries;
    rssVia = child.via;
  }
}
const rssModule = median(rss.module);
const rssPipeline = median(rss.pipeline);

const byFileAndPosition = (a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : a[3] - b[3]);
const ours = moduleEntries(root).sort(byFileAndPosition);
const theirs = stringEntries(root).sort(byFileAndPosition);
assert.equal(ours.length, theirs.length, 'the module and the pipeline find different numbers of entries');
assert.deepStrictEqual(ours, theirs, 'the module and the pipeline find different entries');
const entryCount = ours.length;
assert.equal(rss.moduleEntries, entryCount);
assert.equal(rss.pipelineEntries, entryCount);

// Every element file the request reaches, in its order, as often as it reaches it.
const reachedFiles = elementJsonFiles(root);
// Each file once, with its text.
const files = [...new Map(reachedFiles.map((file) => [file.getUri().fsPath, file])).values()];
const texts = files.map((f) => f.getContent());
const textBytes = texts.reduce((sum, t) => sum + Buffer.byteLength(t), 0);

/** ElementJsonFileReference.findAll of every file, with every getter of every reference read. */
function moduleElements() {
  const out = [];
  for (const file of files) {
    for (const ref of ElementJsonFileReference.findAll(file)) {
      out.push([ref.getElementJsonFile() === file, ref.getElementType(), ref.getFullElementType(), ref.getNameEnd(),
        ref.getNameFullText(), ref.getNameStart(), ref.getNameText(), ref.getValueEnd(), ref.getValueFullText(),
        ref.getValueStart(), ref.getValueText(), ref.toEtsFormat(), ref.toJsonFormat()]);
    }
  }
  return out;
}

const strip = (token) => {
  let t = token.startsWith('"') ? token.slice(1) : token;
  if (t.endsWith('"')) t = t.slice(0, -1);
  return t;
};
/** jsonc-parser on the same texts, giving the same thirteen answers per entry. */
function jsoncElements() {
  const out = [];
  for (const text of texts) {
    for (const e of elementEntries(text)) {
      const type = strip(e.fullElementType);
      const name = strip(e.nameFullText);
      out.push([true, type, e.fullElementType, e.nameEnd, e.nameFullText, e.nameStart, name, e.valueEnd,
        e.valueFullText, e.valueStart, strip(e.valueFullText), `app.${type}.${name}`, `$${type}:${name}`]);
    }
  }
  return out;
}
// ---- the floor: the same getters over plain objects made in advance ---------------------------------
// What any implementation must spend on the JavaScript side: the caller's loop, its getter calls and the
// rows it keeps, over entries that already exist as plain objects with their texts made.
class PlainEntry {
  constructor(file, row) {
    [this.file, this.elementType, this.fullElementType, this.nameEnd, this.nameFullText, this.nameStart, this.nameText,
      this.valueEnd, this.valueFullText, this.valueStart, this.valueText, this.ets, this.json] = row;
  }
  getElementJsonFile() { return this.file; }
  getElementType() { return this.elementType; }
  getFullElementType() { return this.fullElementType; }
  getNameEnd() { return this.nameEnd; }
  getNameFullText() { return this.nameFullText; }
  getNameStart() { return this.nameStart; }
  getNameText() { return this.nameText; }
  getValueEnd() { return this.valueEnd; }
  getValueFullText() { return this.valueFullText; }
  getValueStart() { return this.valueStart; }
  getValueText() { return this.valueText; }
  toEtsFormat() { return this.ets; }
  toJsonFormat() { return this.json; }
}
const plainFiles = files.map((file) => ({
  file,
  path: file.getUri().fsPath,
  entries: ElementJsonFileReference.findAll(file).map((ref) => new PlainEntry(file, [file, ref.getElementType(),
    ref.getFullElementType(), ref.getNameEnd(), ref.getNameFullText(), ref.getNameStart(), ref.getNameText(),
    ref.getValueEnd(), ref.getValueFullText(), ref.getValueStart(), ref.getValueText(), ref.toEtsFormat(),
    ref.toJsonFormat()])),
}));
/** The module's typical request, over the made objects: every file as often as the request reaches it. */
const byPath = new Map(plainFiles.map((f) => [f.path, f]));
const reached = reachedFiles.map((file) => byPath.get(file.getUri().fsPath));
function floorRequest() {
  const out = [];
  for (const { path, entries } of reached) {
    for (const ref of entries) {
      const type = ref.getElementType();
      if (type !== 'string') continue;
      out.push([path, type, ref.getNameText(), ref.getNameStart(), ref.toEtsFormat(), ref.toJsonFormat()]);
    }
  }
  return out;
}
function floorElements() {
  const out = [];
  for (const { file, entries } of plainFiles) {
    for (const ref of entries) {
      out.push([ref.getElementJsonFile() === file, ref.getElementType(), ref.getFullElementType(), ref.getNameEnd(),
        ref.getNameFullText(), ref.getNameStart(), ref.getNameText(), ref.getValueEnd(), ref.getValueFullText(),
        ref.getValueStart(), ref.getValueText(), ref.toEtsFormat(), ref.toJsonFormat()]);
    }
  }
  return out;
}

const elementsOurs = moduleElements();
assert.deepStrictEqual(elementsOurs, jsoncElements(), 'the module and jsonc-parser find different element entries');
const elementCount = elementsOurs.length;

assert.equal(floorRequest().length, entryCount);
assert.deepStrictEqual(floorElements(), elementsOurs);

// The native half of findAll alone: search, packing and the one string and array per file, in MB/s of
// the files' UTF-8 text (the packing function is internal to the package; the bench reaches it directly).
const native = createRequire(import.meta.url)(nativePath());
const packedOnly = () => {
  let count = 0;
  for (const file of files) count += native.__elementJsonFileEntries(file).count;
  return count;
};
assert.equal(packedOnly(), elementCount);
const packing = await timeRounds({ packed: packedOnly }, { runs });

const request = await timeRounds(
  { module: () => moduleEntries(root), pipeline: () => stringEntries(root), floor: floorRequest }, { runs });
const elements = await timeRounds({ module: moduleElements, jsonc: jsoncElements, floor: floorElements }, { runs });


console.log(`### Typical request, ${preset} preset (${fmt.int(entryCount)} string entries; ` +
  `${fmt.int(summary.expected.entries)} entries over all products)\n`);
console.log(table(['what', 'module ms', 'JavaScript ms', 'speed-up', 'target', 'floor ms', 'JavaScript ÷ floor'], [
  ['request: ProjectDetector.create → … → every string entry with both forms', fmt.ms(request.module),
    fmt.ms(request.pipeline), fmt.ratio(request.pipeline / request.module), '≥ 5×', fmt.ms(request.floor),
    fmt.ratio(request.pipeline / request.floor)],
  [`element stage: ${fmt.int(files.length)} files, ${fmt.int(elementCount)} entries, ${(textBytes / 1e6).toFixed(1)} MB; ` +
    'findAll + 13 getters vs jsonc-parser', fmt.ms(elements.module), fmt.ms(elements.jsonc),
  fmt.ratio(elements.jsonc / elements.module), '≥ 3×', fmt.ms(elements.floor), fmt.ratio(elements.jsonc / elements.floor)],
]));
console.log('\nfloor: the same loops, getter calls and kept rows over plain objects made in advance (no search, ' +
  'no file reads); "JavaScript ÷ floor" is the most any implementation could gain over the JavaScript side.');
console.log('');
console.log(table(['peak resident memory of one request in its own process', 'module MB', 'JavaScript MB', 'ratio', 'target'], [
  [`maxRSS (${rssVia}), median of ${rssRuns}`, rssModule.toFixed(0), rssPipeline.toFixed(0),
    (rssModule / rssPipeline).toFixed(2), '≤ 0.80'],
]));
console.log(`\nnative search and packing alone (one call per file, no instances): ${fmt.ms(packing.packed)} ms, ` +
  `${(textBytes / 1e6 / (packing.packed / 1e3)).toFixed(0)} MB/s of element text, ` +
  `${(packing.packed * 1e6 / elementCount).toFixed(0)} ns per entry.`);
console.log(`\nper entry: request ${(request.module * 1e6 / entryCount).toFixed(0)} ns (module) vs ` +
  `${(request.pipeline * 1e6 / entryCount).toFixed(0)} ns; element stage ${(elements.module * 1e6 / elementCount).toFixed(0)} ns ` +
  `vs ${(elements.jsonc * 1e6 / elementCount).toFixed(0)} ns.`);
console.log(`${runs} runs each, warm cache; ${machine()}.${flag('quick') ? ' (quick)' : ''}`);
