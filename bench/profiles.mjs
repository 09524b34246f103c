// Build profiles as JavaScript values: getParsedBuildProfile of every project and module of a
// generated workspace against json5.parse of the same texts (getBuildProfileContent). Both sides must
// give equal values before anything is timed (json5 keeps NaN and the infinities, which the module
// gives as null; both are compared with those mapped to null and -0 to 0).
//
//   node bench/profiles.mjs [--preset large] [--runs N] [--repeat R]
//
// One timed run converts (or parses) every profile R times (default 20); figures are medians of N
// runs (default 7) after two warm-up runs.
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { fmt, loadModule, machine, option, require, table, timeRounds, workspace } from './common.mjs';

const JSON5 = require('json5');
const { ProjectDetector, Project, Module } = loadModule();

const preset = option('preset', 'large');
const runs = Math.max(3, Number(option('runs', '7')));
const repeat = Math.max(1, Number(option('repeat', '20')));
const { root } = workspace(preset);

const projects = Project.findAll(ProjectDetector.create(pathToFileURL(root).href));
const modules = projects.flatMap((p) => Module.findAll(p));
const holders = [...projects, ...modules];
const texts = holders.map((h) => h.getBuildProfileContent());
const jsonTexts = holders.map((h) => JSON.stringify(h.getParsedBuildProfile()));
const bytes = texts.reduce((sum, t) => sum + Buffer.byteLength(t), 0);

function comparable(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? (Object.is(value, -0) ? 0 : value) : null;
  if (Array.isArray(value)) return value.map(comparable);
  if (value !== null && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, comparable(v)]));
  }
  return value;
}
let nodes = 0;
const count = (value) => {
  nodes++;
  if (value !== null && typeof value === 'object') for (const v of Object.values(value)) count(v);
};
for (let i = 0; i < holders.length; i++) {
  const ours = holders[i].getParsedBuildProfile();
  assert.deepStrictEqual(comparable(ours), comparable(JSON5.parse(texts[i])), holders[i].getBuildProfileUri().fsPath);
  count(ours);
}

let sink = 0;
const medians = await timeRounds(
  {
    module: () => {
      for (let r = 0; r < repeat; r++) for (const h of holders) sink += h.getParsedBuildProfile() === null ? 1 : 0;
    },
    json5: () => {
      for (let r = 0; r < repeat; r++) for (const t of texts) sink += JSON5.parse(t) === null ? 1 : 0;
    },
    jsonParse: () => {
      // Not a peer (JSON.parse reads no JSON5): the engine's own parser on the module's values as JSON.
      for (let r = 0; r < repeat; r++) for (const t of jsonTexts) sink += JSON.parse(t) === null ? 1 : 0;
    },
  },
  { runs },
);
if (sink) console.error('');

const mb = (bytes * repeat) / 1e6;
const rows = [
  ['`getParsedBuildProfile` (JsonValue to JavaScript)', fmt.ms(medians.module / repeat), fmt.mbs(mb / (medians.module / 1e3)),
    fmt.ratio(medians.json5 / medians.module)],
  ['npm `json5` parse of the same texts', fmt.ms(medians.json5 / repeat), fmt.mbs(mb / (medians.json5 / 1e3)), fmt.ratio(1)],
  ['for scale: `JSON.parse` of the same values written as JSON', fmt.ms(medians.jsonParse / repeat),
    '–', fmt.ratio(medians.json5 / medians.jsonParse)],
];
console.log(`### Build profiles, ${preset} preset (${holders.length} profiles: ${projects.length} projects, ` +
  `${modules.length} modules; ${fmt.int(bytes)} bytes of JSON5, ${fmt.int(nodes)} values)\n`);
console.log(table(['what', 'ms per pass', 'MB/s of JSON5 text', 'speed-up vs json5'], rows));
console.log(`\n${runs} runs of ${repeat} passes each, warm; ${machine()}; target: ≥ 15 × json5.`);
