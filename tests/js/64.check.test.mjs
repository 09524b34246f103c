// `tessaly check` end to end on the planted example workspace (each rule's mistake once) and its clean
// twin, in text, JSON and SARIF; then the pieces of the check library a host uses on its own.
import { after, before, describe, it, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { systemPath } from './support/platform.mjs';
import { makeTree } from './support/workspace.mjs';
import tessaly from './support/load.mjs';
import {
  check,
  findingsFor,
  findReferences,
  gatherWorkspace,
  placeholderDifferences,
  refreshElementFile,
  refreshSourceFile,
  RULE_IDS,
  selectRules,
  suggestDirectoryName,
} from '../../lib/check/index.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const bin = path.join(root, 'bin', 'tessaly.mjs');

function cli(args, { cwd = root, env = {} } = {}) {
  const result = spawnSync(process.execPath, [bin, ...args], { cwd, env: { ...process.env, ...env }, encoding: 'utf8' });
  assert.equal(result.error, undefined);
  return { code: result.status, stdout: result.stdout, stderr: result.stderr };
}

// What the planted workspace must give: one finding per rule, at these places.
const STRING_JSON = 'entry/src/main/resources/base/element/string.json';
const ZH_JSON = 'entry/src/main/resources/zh_CN/element/string.json';
const PLANTED = [
  { ruleId: 'ignored-module', severity: 'warning', path: 'build-profile.json5', line: 8, column: 24 },
  { ruleId: 'unknown-reference', severity: 'error', path: 'entry/src/main/ets/pages/Index.ets', line: 15, column: 16 },
  { ruleId: 'empty-value', severity: 'warning', path: 'entry/src/main/resources/base/element/color.json', line: 4, column: 35 },
  { ruleId: 'invalid-element-file', severity: 'error', path: 'entry/src/main/resources/base/element/float.json', line: 5, column: 3 },
  { ruleId: 'duplicate-entry', severity: 'error', path: STRING_JSON, line: 3, column: 15 },
  { ruleId: 'missing-translation', severity: 'warning', path: STRING_JSON, line: 5, column: 15 },
  { ruleId: 'unused-entry', severity: 'warning', path: STRING_JSON, line: 7, column: 15 },
  { ruleId: 'invalid-resource-directory', severity: 'warning', path: 'entry/src/main/resources/en_us', line: null, column: null },
  { ruleId: 'placeholder-mismatch', severity: 'warning', path: ZH_JSON, line: 4, column: 36 },
  { ruleId: 'extra-translation', severity: 'warning', path: ZH_JSON, line: 7, column: 15 },
];

/**
 * A check report written below with "/" as the system writes it: the paths in it with backslashes on
 * Windows, the products it names (`of product entry/default`: module and target) as they are.
 */
const systemText = (text) => text.replace(/(?<!product )\b[\w.-]+(?:\/[\w.-]+)+/g, systemPath);

/** The members the SARIF 2.1.0 schema requires, and the value rules it sets on the ones we write. */
function assertSarif(log) {
  const object = (value, where) => assert.ok(value && typeof value === 'object' && !Array.isArray(value), `${where} is an object`);
  const text = (message, where) => {
    object(message, where);
    assert.ok(typeof message.text === 'string' || typeof message.id === 'string', `${where} has text or id`);
  };
  const levels = ['none', 'note', 'warning', 'error'];
  const region = (r, where) => {
    if (r === undefined) return;
    for (const key of ['startLine', 'startColumn', 'endLine', 'endColumn']) {
      if (key in r) assert.ok(Number.isInteger(r[key]) && r[key] >= 1, `${where}.${key} is a 1-based integer`);
    }
    if ('endLine' in r) assert.ok(r.endLine >= r.startLine, `${where} ends after it starts`);
  };
  const physical = (p, where) => {
    object(p, where);
    object(p.artifactLocation, `${where}.artifactLocation`);
    assert.equal(typeof p.artifactLocation.uri, 'string');
    assert.doesNotThrow(() => new URL(p.artifactLocation.uri, 'file:///base/'), `${where} uri is a URI reference`);
    region(p.region, `${where}.region`);
  };

  object(log, 'log');
  assert.equal(log.version, '2.1.0');
  assert.ok(Array.isArray(log.runs) && log.runs.length === 1);
  const [run] = log.runs;
  object(run.tool, 'run.tool');
  object(run.tool.driver, 'tool.driver');
  assert.equal(typeof run.tool.driver.name, 'string');
  const rules = run.tool.driver.rules;
  assert.ok(Array.isArray(rules));
  for (const rule of rules) {
    assert.equal(typeof rule.id, 'string');
    text(rule.shortDescription, `${rule.id}.shortDescription`);
    text(rule.help, `${rule.id}.help`);
    assert.ok(levels.includes(rule.defaultConfiguration.level));
  }
  assert.equal(new Set(rules.map((r) => r.id)).size, rules.length, 'rule ids are unique');
  assert.ok(['utf16CodeUnits', 'unicodeCodePoints'].includes(run.columnKind));
  for (const [id, base] of Object.entries(run.originalUriBaseIds ?? {})) {
    assert.match(base.uri, /^file:\/\/\/.*\/$/, `base ${id} is an absolute URI ending in "/"`);
  }
  assert.ok(Array.isArray(run.results));
  for (const [i, result] of run.results.entries()) {
    text(result.message, `results[${i}].message`);
    assert.equal(rules[result.ruleIndex].id, result.ruleId, 'ruleIndex points at the rule');
    assert.ok(levels.includes(result.level));
    assert.equal(result.locations.length, 1);
    physical(result.locations[0].physicalLocation, `results[${i}]`);
    for (const related of result.relatedLocations ?? []) {
      assert.ok(Number.isInteger(related.id) && related.id >= -1);
      physical(related.physicalLocation, `results[${i}].related`);
    }
  }
  return run;
}

describe('tessaly check', () => {
  let copies;
  let planted;
  let clean;
  before(async () => {
    // Copies: a checkout below a hidden folder would hide every project from the walk.
    copies = await makeTree({}, { prefix: 'tessaly-check-' });
    planted = copies.path('planted');
    clean = copies.path('clean');
    cpSync(path.join(root, 'examples', 'check', 'planted'), planted, { recursive: true });
    cpSync(path.join(root, 'examples', 'check', 'clean'), clean, { recursive: true });
    cpSync(path.join(root, 'examples', 'check', 'planted'), copies.path('readme/examples/check/planted'), { recursive: true });
  });
  after(() => copies.cleanup());

  it('reports every planted mistake once, grouped by file, with a summary line', () => {
    const result = cli(['check', '--rule', 'unused-entry'], { cwd: planted });
    assert.equal(result.code, 1, result.stderr);
    assert.equal(result.stderr, '');
    const expected = `build-profile.json5
  8:24  warning  module 'widgets' (widgets) is not loaded: its build-profile.json5 is not a JSON5 object; everything under it is ignored  ignored-module

entry/src/main/ets/pages/Index.ets
  15:16  error    app.string.missing_label names no string entry of product entry/default  unknown-reference

entry/src/main/resources/base/element/color.json
  4:35  warning  color 'divider' has an empty value  empty-value

entry/src/main/resources/base/element/float.json
  5:3  error    float.json is not valid JSON: expected ',' or '}', found ']'  invalid-element-file

entry/src/main/resources/base/element/string.json
  3:15  error    string 'title' is defined twice in base: first at entry/src/main/resources/base/element/more.json:3:15  duplicate-entry
  5:15  warning  string 'farewell' has no translation in zh_CN  missing-translation
  7:15  warning  string 'unused_hint' is not used: no app.string.unused_hint or $string:unused_hint in the workspace  unused-entry

entry/src/main/resources/en_us
    warning  'en_us' in entry/src/main/resources is no resource directory name; did you mean 'en_US'?  invalid-resource-directory

entry/src/main/resources/zh_CN/element/string.json
  4:36  warning  string 'greeting' in zh_CN has other placeholders than in base: %s where base has %d  placeholder-mismatch
  7:15  warning  string 'promo' is defined in zh_CN but not in base, so devices without that qualifier get nothing  extra-translation

✖ 10 problems (3 errors, 7 warnings) in 7 files
`;
    assert.equal(result.stdout, systemText(expected));
  });

  it('prints what the README shows for the planted workspace', () => {
    const readme = readFileSync(path.join(root, 'README.md'), 'utf8');
    const shown = /```console\n\$ tessaly check examples\/check\/planted\n([^]*?)\$ echo \$\?\n(\d+)\n```/.exec(readme);
    assert.ok(shown, 'the README has the run');
    // Run from a folder that holds the example at the same relative path.
    const result = cli(['check', 'examples/check/planted'], { cwd: copies.path('readme') });
    assert.equal(result.stdout, systemText(shown[1]));
    assert.equal(String(result.code), shown[2]);
  });

  it('gives the same findings as one versioned JSON document, positions pointing at the text', () => {
    const result = cli(['check', planted, '--format', 'json', '--rule', 'unused-entry']);
    assert.equal(result.code, 1);
    const document = JSON.parse(result.stdout);
    assert.equal(document.version, 2);
    assert.deepEqual(document.workspace, { path: planted, uri: pathToFileURL(planted).href });
    assert.deepEqual(document.rules.map((r) => r.id), RULE_IDS);
    assert.deepEqual(
      document.findings.map(({ ruleId, severity, path: p, line, column }) => ({ ruleId, severity, path: p, line, column })),
      PLANTED.map((f) => ({ ...f, path: systemPath(f.path) })),
    );
    assert.deepEqual(document.totals, { errors: 3, warnings: 7, notes: 0, files: 7, elementFiles: 6, sourceFiles: 3 });
    // Each position names the token the message is about.
    const tokenAt = (finding) => {
      const lines = readFileSync(path.join(planted, finding.path), 'utf8').split('\n');
      return [...lines[finding.line - 1]].slice(finding.column - 1).join('');
    };
    const byRule = Object.fromEntries(document.findings.map((f) => [f.ruleId, f]));
    assert.match(tokenAt(byRule['unknown-reference']), /^app\.string\.missing_label'/);
    assert.match(tokenAt(byRule['duplicate-entry']), /^"title"/);
    assert.match(tokenAt(byRule['placeholder-mismatch']), /^"你好，%s！你有 %s 件商品。"/);
    assert.match(tokenAt(byRule['ignored-module']), /^srcPath: '\.\/widgets'/);
    assert.deepEqual(
      byRule['duplicate-entry'].related.map(({ path: p, line, column, message }) => [p, line, column, message]),
      [[systemPath('entry/src/main/resources/base/element/more.json'), 3, 15, 'first definition']],
    );
    assert.equal(byRule['unknown-reference'].endColumn - byRule['unknown-reference'].column, 'app.string.missing_label'.length);
  });

  it('writes SARIF 2.1.0 with the rules, help texts and physical locations', () => {
    const result = cli(['check', planted, '--format', 'sarif', '--rule', 'unused-entry']);
    assert.equal(result.code, 1);
    const run = assertSarif(JSON.parse(result.stdout));
    assert.deepEqual(run.tool.driver.rules.map((r) => r.id), RULE_IDS);
    assert.equal(run.originalUriBaseIds.WORKSPACE.uri, `${pathToFileURL(planted).href}/`);
    assert.deepEqual(
      run.results.map((r) => {
        const { artifactLocation, region } = r.locations[0].physicalLocation;
        assert.equal(artifactLocation.uriBaseId, 'WORKSPACE');
        return [r.ruleId, decodeURIComponent(artifactLocation.uri), region?.startLine ?? null, region?.startColumn ?? null];
      }),
      PLANTED.map((f) => [f.ruleId, f.path, f.line, f.column]),
    );
    assert.deepEqual(
      run.results.map((r) => r.level),
      PLANTED.map((f) => f.severity),
    );
  });

  it('finds nothing in the clean twin, in any format and with every rule on', () => {
    const text = cli(['check', '--rule', 'unused-entry'], { cwd: clean });
    assert.equal(text.code, 0, text.stdout);
    assert.equal(text.stdout, '✔ no problems in 6 element files and 4 source files\n');
    const json = JSON.parse(cli(['check', clean, '--format', 'json', '--rule', 'unused-entry']).stdout);
    assert.deepEqual(json.findings, []);
    const sarif = assertSarif(JSON.parse(cli(['check', clean, '--format', 'sarif', '--rule', 'unused-entry']).stdout));
    assert.deepEqual(sarif.results, []);
  });

  it('selects rules with --rule and --disable, and fails on too many warnings', () => {
    const ids = (args) => JSON.parse(cli(['check', planted, '--format', 'json', ...args]).stdout).findings.map((f) => f.ruleId);
    const errorRules = PLANTED.filter((f) => f.severity === 'error').map((f) => f.ruleId);
    const warningsOnly = errorRules.flatMap((id) => ['--disable', id]);
    const cases = [
      { args: [], expected: PLANTED.filter((f) => f.ruleId !== 'unused-entry').map((f) => f.ruleId) },
      { args: ['--disable', 'empty-value', '--disable', 'ignored-module'], drop: ['empty-value', 'ignored-module', 'unused-entry'] },
      { args: ['--rule', 'unused-entry', '--disable', 'unused-entry'], drop: ['unused-entry'] },
    ];
    for (const { args, expected, drop } of cases) {
      const want = expected ?? PLANTED.map((f) => f.ruleId).filter((id) => !drop.includes(id));
      assert.deepEqual(ids(args), want, args.join(' '));
    }
    // Six warnings without the error rules.
    const exits = [
      { args: warningsOnly, code: 0 },
      { args: [...warningsOnly, '--max-warnings', '6'], code: 0 },
      { args: [...warningsOnly, '--max-warnings', '5'], code: 1, stderr: /6 warnings, more than --max-warnings 5 allows/ },
      { args: ['--max-warnings', '0'], code: 0, dir: clean },
    ];
    for (const { args, code, stderr, dir = planted } of exits) {
      const result = cli(['check', dir, ...args]);
      assert.equal(result.code, code, `${args.join(' ')}: ${result.stderr}`);
      if (stderr) assert.match(result.stderr, stderr);
    }
  });
});

describe('check library', () => {
  it('recognises references as whole tokens only', () => {
    const cases = [
      { text: "$r('app.string.title')", json: false, expected: ['string:title'] },
      { text: 'app.color.bg;app.media.icon_2', json: false, expected: ['color:bg', 'media:icon_2'] },
      { text: 'myapp.string.x this.app.string.y app.string.z$ $app.string.w', json: false, expected: [] },
      { text: 'sys.string.ok app.string', json: false, expected: [] },
      { text: '"$string:title", "$color:a_b"', json: true, expected: ['string:title', 'color:a_b'] },
      { text: '"$sys:string:x" a$string:y "$string:z-1"', json: true, expected: ['string:z'] },
      { text: '"app.string.title"', json: true, expected: [] },
    ];
    for (const { text, json, expected } of cases) {
      assert.deepEqual(findReferences(text, json).map((r) => `${r.type}:${r.name}`), expected, text);
    }
  });

  it('compares printf placeholders by number and conversion', () => {
    const cases = [
      ['Hello %s', 'Hallo %s', []],
      ['%d of %d', '%2$d von %1$d', []],
      ['100%% of %s', '%s à 100%%', []],
      ['%s has %d', '%s', ['%d is missing']],
      ['%s', '%s %s', ['%s is extra']],
      ['%1$s %2$d', '%1$s %2$s', ['%2$s where base has %2$d']],
      ['%.2f km', '%.1f km', []],
      ['50% off', '50 % sale', []],
    ];
    for (const [base, translated, expected] of cases) {
      assert.deepEqual(placeholderDifferences(base, translated), expected, `${base} / ${translated}`);
    }
  });

  it('says what a skipped folder name would be when only case, separators or order are wrong', () => {
    const cases = [
      ['zh-CN', 'zh_CN'],
      ['en_us', 'en_US'],
      ['en_us_dark', 'en_US-dark'],
      ['EN_us-Phone', 'en_US-phone'],
      ['dark-phone', 'phone-dark'],
      ['Base', 'base'],
      ['RAWFILE', 'rawfile'],
      ['MCC460_MNC00', 'mcc460_mnc00'],
      ['zh_hans_cn', 'zh_Hans_CN'],
      ['values', null],
      ['backup', null],
      ['dark-dark', null],
    ];
    for (const [name, expected] of cases) assert.equal(suggestDirectoryName(tessaly, name), expected, name);
  });

  it('says why each listed module is not loaded, at its entry in the project profile', async () => {
    const cases = [
      ['gone', {}, 'its folder does not exist'],
      ['plain', { 'app/plain': 'a file' }, 'it names a file, not a folder'],
      ['bare', { 'app/bare/': {} }, 'it has no build-profile.json5'],
      ['odd', { 'app/odd/build-profile.json5/': {} }, 'its build-profile.json5 is not a file'],
      ['broken', { 'app/broken/build-profile.json5': '{ targets: [' }, 'is not a JSON5 object'],
      ['listed', { 'app/listed/build-profile.json5': "[{ name: 'listed' }]" }, 'is not a JSON5 object'],
    ];
    const list = cases.map(([name]) => `  { name: '${name}', srcPath: './${name}' },`).join('\n');
    const profile = `{\n app: {},\n modules: [\n${list}\n  { name: 'nameless' },\n ],\n}`;
    const tree = await makeTree({
      'app/build-profile.json5': profile,
      ...Object.assign({}, ...cases.map(([, files]) => files)),
    });
    try {
      const model = gatherWorkspace(tessaly, tessaly.Uri.file(tree.root));
      const findings = check(tessaly, model, { rules: selectRules() });
      // Each at its srcPath; the entry without one at "modules".
      const lines = profile.split('\n');
      const at = (token) => {
        const line = lines.findIndex((l) => l.includes(token));
        return [line + 1, lines[line].indexOf(token) + 1];
      };
      assert.deepEqual(
        findings.map((f) => [f.message.match(/^module '(\w+)'/)[1], f.location.line, f.location.column]),
        [['nameless', ...at('modules')], ...cases.map(([name]) => [name, ...at(`srcPath: './${name}'`)])],
      );
      cases.forEach(([name, , reason], i) => {
        const message = findings[i + 1].message;
        assert.ok(message.startsWith(`module '${name}' (${systemPath(`app/${name}`)}) is not loaded: `), message);
        assert.ok(message.includes(reason), message);
      });
      assert.match(findings[0].message, /^module 'nameless' is not loaded: the entry has no "srcPath"/);
    } finally {
      await tree.cleanup();
    }
  });

  it('runs over a model that a host refreshes one file at a time', async () => {
    const tree = await makeTree({
      'ws/app/build-profile.json5': "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }] }",
      'ws/app/entry/build-profile.json5': "{ targets: [{ name: 'default' }] }",
      'ws/app/entry/src/main/resources/base/element/string.json': '{"string":[{"name":"a","value":"A"}],"color":[{"name":"c","value":""}]}',
      'ws/app/entry/src/main/ets/A.ets': "const a = 'app.string.a';",
    });
    try {
      const model = gatherWorkspace(tessaly, tessaly.Uri.file(tree.path('ws')));
      const file = tree.path('ws/app/entry/src/main/resources/base/element/string.json');
      const first = check(tessaly, model);
      assert.deepEqual(findingsFor(first, file).map((f) => f.ruleId), ['empty-value']);

      // The files change on disk: the host reads those again and runs the rules once more.
      writeFileSync(file, '{"string":[{"name":"a","value":"A"},{"name":"a","value":"B"}]}');
      writeFileSync(tree.path('ws/app/entry/src/main/ets/A.ets'), "const a = 'app.string.a';\nconst b = 'app.string.b';");
      assert.equal(refreshElementFile(tessaly, model, file).entries.length, 2);
      assert.equal(refreshSourceFile(model, tree.path('ws/app/entry/src/main/ets/A.ets')).references.length, 2);
      assert.equal(refreshElementFile(tessaly, model, tree.path('ws/elsewhere.json')), null);
      const second = check(tessaly, model, { rules: selectRules({ enable: ['unused-entry'] }) });
      assert.deepEqual(second.map((f) => [f.ruleId, f.location.line, f.location.column]), [
        ['unknown-reference', 2, 12],
        ['duplicate-entry', 1, 45],
      ]);
    } finally {
      await tree.cleanup();
    }
  });
});

test('line index: line starts and length in code points, as counting the characters one by one gives', async () => {
  const { LineIndex } = await import('../../lib/cli/positions.mjs');
  const alphabet = ['a', '\n', 'é', '😀', '\r', '\ud800', '\udc00', '中'];
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) % alphabet.length;
  for (let n = 0; n < 5000; n++) {
    let text = '';
    for (let i = n % 40; i > 0; i--) text += alphabet[next()];
    const starts = [0];
    let offset = 0;
    for (const character of text) {
      offset += 1;
      if (character === '\n') starts.push(offset);
    }
    const index = new LineIndex(text);
    assert.deepEqual([[...index.lineStarts], index.length], [starts, offset], JSON.stringify(text));
  }
});

test('findings whose messages are made when read say what the findings with own messages say, and both give a fix one subject', () => {
  const planted = path.join(root, 'examples', 'check', 'planted');
  const model = gatherWorkspace(tessaly, tessaly.Uri.file(planted));
  const rules = selectRules({ enable: ['unused-entry'] });
  const plain = (f) => ({ ruleId: f.ruleId, severity: f.severity, message: f.message, location: f.location, related: f.related });
  const own = check(tessaly, model, { rules });
  const deferred = check(tessaly, model, { rules, deferMessages: true });
  assert.deepEqual(deferred.map(plain), own.map(plain));
  // By default a finding is its own properties: what JSON and a spread of it carry.
  for (const finding of own) assert.deepEqual(JSON.parse(JSON.stringify(finding)), JSON.parse(JSON.stringify(plain(finding))));
  for (const findings of [own, deferred]) {
    const missing = findings.find((f) => f.ruleId === 'missing-translation');
    const extra = findings.find((f) => f.ruleId === 'extra-translation');
    assert.equal(missing.subject, missing.subject, 'the subject is made once');
    assert.deepEqual(Object.keys(missing.subject), ['entry', 'directories']);
    assert.equal(missing.subject.entry.name, 'farewell');
    assert.deepEqual(missing.subject.directories.map((d) => d.name), ['zh_CN']);
    assert.deepEqual(Object.keys(extra.subject), ['entry', 'base']);
    assert.equal(extra.subject.entry.name, 'promo');
    assert.equal(extra.subject.base.name, 'base');
  }
});
