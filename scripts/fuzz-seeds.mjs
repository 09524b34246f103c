// Writes the seed corpora of the fuzz targets into a build folder, one sub-folder per target:
//   node scripts/fuzz-seeds.mjs build/fuzz/seeds            -> build/fuzz/seeds/<target>/<n>
// Seeds come from the conformance data in tests/data/conformance (JSON5 test files, URL test inputs),
// from the repository's other test data and test sources, from element files of the workspace generator
// (bench/make-workspace.mjs), and from a few texts of the shapes the module reads (build profiles,
// element files, qualifier names, paths).
// Nothing is written into the source tree.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ELEMENT_KINDS, makeElementFile } from '../bench/make-workspace.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const out = path.resolve(process.argv[2] ?? path.join(root, 'build', 'fuzz', 'seeds'));
const conformance = path.join(root, 'tests', 'data', 'conformance');
if (!fs.existsSync(path.join(conformance, 'SHA256SUMS'))) {
  console.error(`fuzz-seeds: the conformance data is missing: ${conformance}`);
  process.exit(1);
}

function filesBelow(folder) {
  if (!fs.existsSync(folder)) return [];
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return filesBelow(full);
    return entry.isFile() ? [full] : [];
  });
}

function readJson(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return [];
  }
}

/// The "input" of every test object of a web-platform-tests style file.
function inputsOf(file) {
  const data = readJson(file);
  return Array.isArray(data) ? data.filter((item) => item && typeof item.input === 'string').map((item) => item.input) : [];
}

/// Short quoted literals of the test sources that look like qualifier names.
function quotedNames(file) {
  if (!fs.existsSync(file)) return [];
  const text = fs.readFileSync(file, 'utf8');
  return [...text.matchAll(/["'`]([A-Za-z0-9_-]{1,40})["'`]/g)].map((m) => m[1]);
}

const buildProfiles = [
  '{ app: {}, modules: [] }',
  `{
  // project
  "app": { "signingConfigs": [], "products": [{ "name": "default", "compileSdkVersion": 12, }] },
  "modules": [{ "name": "entry", "srcPath": "./entry", "targets": [{ "name": "default", "applyToProducts": ["default"] }] }],
}`,
  `{ name: 'entry', targets: [{ name: 'default' }, { name: 'test', source: { sourceRoots: ['./src/test'] },
    resource: { directories: ['./src/main/resources', '../common/resources'] } }], apiType: "stageMode" }`,
  '{ "a": [1, -0, -0.0, 0x7fffffff, 1e308, NaN, Infinity, -Infinity, .5, 5., +1, "\\u00e9\\ud83d\\ude00"], "b": null }',
];

const elementFiles = [
  '{"s":[{"name":"ab","value":"c"}]}',
  `{
  "string": [
    { "name": "app_name", "value": "Tessaly" },
    { "name": "module_desc", "value": "module \\"description\\"" }
  ],
  "color": [{ "name": "start_window_background", "value": "#FFFFFF" }],
  "integer": [{ "name": "n", "value": 7 }],
  "plural": [{ "name": "eat", "value": [{ "quantity": "one", "value": "%d apple" }] }]
}`,
  '{"\u00e9":[{"name":"\u{1F600}","value":"x","name":"second"}]}',
  '[{"s":[{"name":"a","value":"b"}]}]',
  '{"s":[{"name":"a","value":"b"},{"name":"c"}],"t":{"x":[]}}',
];

const qualifierNames = [
  'zh_CN', 'en_US-phone-dark', 'vertical-phone-dark-xxldpi', 'dark-phone', 'phone-phone', 'mcc460_mnc00',
  'mcc460_mnc00-zh_CN', 'mcc460_mnc00_zh_CN', 'mcc460_mnc00_', 'mcc460_mnc04', 'mcc460', 'MCC460_MNC00',
  'mcc460_zh_mnc00', 'CN', 'cn', 'TW', 'es_ES', 'zh_Hans_CN', 'zh-CN', 'en-zh_CN', 'phone-zh_CN', 'en_us',
  'zh_CN_x1', 'DARK', 'phone--dark', '-', 'base', 'rawfile', 'resfile', 'mcc4mcc60_mnc00', 'mcc+460_mnc+0',
  'en_\u0130\u0130\u0130', 'sr_Cyrl_RS-horizontal-tablet-light-sdpi', 'mcc310_mnc970-en_US-car-ldpi',
];

const uriTexts = [
  '/ws/app/entry', '/a b/#x?%/\u00fc', '/a//b/./c/', '//srv/share', '/', '/a/../b', 'relative/dir', '.', '',
  'file:///ws/x', 'file://localhost/ws', 'file:///a//b/', 'file:///a%2Fb', 'file:///C:', 'C:\\dir', 'ftp://h/a',
  'ftp://localhost/a', 'foo:/a/b', 'ws://H:8080/p?q=1#f', 'ws://u:p@h:80/', 'ftp://[::1]/', 'ftp://127.0.0.1/',
  'urn:a:b', '/C|/x', '/c:', '/a/%2e%2e/b', 'file:///%FF%FE', 'http://\u00e9xample.com/\u00e9?\u00e9#\u00e9',
  'web+demo:/.//not-a-host/', 'http://[1:0::]/', 'http://0x7f.1/', 'https://xn--nxasmq6b.com/', 'blob:https://a/b',
];

// Small element files of every kind the workspace generator writes.
const generated = ELEMENT_KINDS.map((kind, i) => makeElementFile(kind, 3, { seed: i + 1 }).text);

const corpora = {
  json5_reader: [
    ...filesBelow(path.join(conformance, 'json5')).filter((f) => !f.endsWith('.md') && !f.endsWith('.errorSpec'))
      .map((f) => fs.readFileSync(f)),
    ...filesBelow(path.join(root, 'tests', 'data'))
      .filter((f) => !f.startsWith(conformance + path.sep) && (f.endsWith('.json') || f.endsWith('.json5')))
      .map((f) => fs.readFileSync(f)),
    ...buildProfiles,
    ...elementFiles,
    ...generated,
  ],
  url_uri: [
    ...inputsOf(path.join(conformance, 'url', 'urltestdata.json')),
    ...inputsOf(path.join(root, 'tests', 'data', 'url', 'own_cases.json')),
    ...inputsOf(path.join(conformance, 'url', 'toascii.json')).map((host) => `http://${host}/`),
    ...inputsOf(path.join(conformance, 'url', 'IdnaTestV2.json')).map((host) => `https://${host}/x`),
    ...uriTexts,
  ],
  qualifier: [
    ...qualifierNames,
    ...quotedNames(path.join(root, 'tests', 'native', 'qualifier_test.cc')),
    ...quotedNames(path.join(root, 'tests', 'js', '40.qualifier.test.mjs')),
  ],
  element_entries: [
    ...elementFiles,
    ...generated,
    ...filesBelow(path.join(conformance, 'json5')).filter((f) => f.endsWith('.json')).map((f) => fs.readFileSync(f)),
  ],
};

for (const [target, seeds] of Object.entries(corpora)) {
  const folder = path.join(out, target);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  const unique = new Map(seeds.map((seed) => {
    const bytes = Buffer.isBuffer(seed) ? seed : Buffer.from(seed, 'utf8');
    return [bytes.toString('latin1'), bytes];
  }));
  let n = 0;
  for (const bytes of unique.values()) fs.writeFileSync(path.join(folder, String(n++).padStart(5, '0')), bytes);
  console.log(`${target}: ${n} seeds in ${path.relative(root, folder) || folder}`);
}
