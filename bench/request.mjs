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
import { pathToFileURL, fileURLToPath } from 'node:url';
import { childPeakRss, flag, fmt, loadModule, machine, median, option, table, timeRounds, workspace } from './common.mjs';
import { elementEntries, stringEntries } from './pipeline.mjs';

const tessaly = loadModule();
const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory, ElementJsonFile,
  ElementJsonFileReference } = tessaly;

/** The typical request through the module. */
export function moduleEntries(root) {
  const out = [];
  const detector = ProjectDetector.create(pathToFileURL(root).href);
  for (const project of Project.findAll(detector)) {
    for (const module of Module.findAll(project)) {
      for (const product of Product.findAll(module)) {
        for (const resource of Resource.findAll(product)) {
          for (const directory of ResourceDirectory.findAll(resource)) {
            const element = ElementDirectory.from(directory);
            if (element === null) continue;
            for (const file of ElementJsonFile.findAll(element)) {
              const path = file.getUri().fsPath;
              for (const ref of ElementJsonFileReference.findAll(file)) {
                const type = ref.getElementType();
                if (type !== 'string') continue;
                out.push([path, type, ref.getNameText(), ref.getNameStart(), ref.toEtsFormat(), ref.toJsonFormat()]);
              }
            }
          }
        }
      }
    }
  }
  return out;
}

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

/** Every element file the request reaches, once each, with its text. */
function uniqueElementFiles() {
  const files = new Map();
  const detector = ProjectDetector.create(pathToFileURL(root).href);
  for (const project of Project.findAll(detector))
    for (const module of Module.findAll(project))
      for (const product of Product.findAll(module))
        for (const resource of Resource.findAll(product))
          for (const directory of ResourceDirectory.findAll(resource)) {
            const element = ElementDirectory.from(directory);
            if (element === null) continue;
            for (const file of ElementJsonFile.findAll(element)) files.set(file.getUri().fsPath, file);
          }
  return [...files.values()];
}
const files = uniqueElementFiles();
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
const elementsOurs = moduleElements();
assert.deepStrictEqual(elementsOurs, jsoncElements(), 'the module and jsonc-parser find different element entries');
const elementCount = elementsOurs.length;

const request = await timeRounds({ module: () => moduleEntries(root), pipeline: () => stringEntries(root) }, { runs });
const elements = await timeRounds({ module: moduleElements, jsonc: jsoncElements }, { runs });


console.log(`### Typical request, ${preset} preset (${fmt.int(entryCount)} string entries; ` +
  `${fmt.int(summary.expected.entries)} entries over all products)\n`);
console.log(table(['what', 'module ms', 'JavaScript ms', 'speed-up', 'target'], [
  ['request: ProjectDetector.create → … → every string entry with both forms', fmt.ms(request.module),
    fmt.ms(request.pipeline), fmt.ratio(request.pipeline / request.module), '≥ 5×'],
  [`element stage: ${fmt.int(files.length)} files, ${fmt.int(elementCount)} entries, ${(textBytes / 1e6).toFixed(1)} MB; ` +
    'findAll + 13 getters vs jsonc-parser', fmt.ms(elements.module), fmt.ms(elements.jsonc),
  fmt.ratio(elements.jsonc / elements.module), '≥ 3×'],
]));
console.log('');
console.log(table(['peak resident memory of one request in its own process', 'module MB', 'JavaScript MB', 'ratio', 'target'], [
  [`maxRSS (${rssVia}), median of ${rssRuns}`, rssModule.toFixed(0), rssPipeline.toFixed(0),
    (rssModule / rssPipeline).toFixed(2), '≤ 1.00'],
]));
console.log(`\nper entry: request ${(request.module * 1e6 / entryCount).toFixed(0)} ns (module) vs ` +
  `${(request.pipeline * 1e6 / entryCount).toFixed(0)} ns; element stage ${(elements.module * 1e6 / elementCount).toFixed(0)} ns ` +
  `vs ${(elements.jsonc * 1e6 / elementCount).toFixed(0)} ns.`);
console.log(`${runs} runs each, warm cache; ${machine()}.${flag('quick') ? ' (quick)' : ''}`);
