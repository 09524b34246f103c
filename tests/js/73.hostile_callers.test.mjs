// Hostile callers: JavaScript values that lead the module's argument descriptions in circles, globals
// replaced with functions that misbehave, and setters on the prototypes that run JavaScript in the
// middle of every result conversion and call back into the module from there. Each case runs in a
// child process (the globals it changes stay there; a crash shows as a failed child) and expects an
// answer or an Error for every call, never a crash.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { writeSmallWorkspace } from './support/stress.mjs';
import { runChild } from './support/child.mjs';
import { systemPath } from './support/platform.mjs';

// The calls every hostile argument is given to (tests/js/children/callers_outcomes.cjs), one row a call:
// [name, leading arguments]; the hostile value comes last.
const CALLS = [
  ['Uri.file', []],
  ['QualifierUtils.isMncCode', ['mnc00']],
  ['QualifierUtils.analyzeQualifier', []],
  ['ProjectDetector.create', []],
];

test('argument values that describe each other in circles end in an Error', () => {
  const { value: out } = runChild('callers_circular_arguments.cjs', { input: { calls: CALLS } });
  assert.deepEqual(Object.keys(out.self), CALLS.map(([name]) => name));
  const stringExpected = 'StringExpected: Failed to convert JavaScript value `';
  for (const name of ['self', 'chain', 'namedByObject', 'stringifyObject', 'stringifyFunction']) {
    for (const [call, outcome] of Object.entries(out[name])) {
      if (call === 'QualifierUtils.isMncCode') assert.match(outcome, /^NumberExpected: /, `${name} ${call}`);
      else assert.equal(outcome, stringExpected, `${name} ${call}`);
    }
  }
  // Exceptions thrown while describing reach the caller: stringify's TypeError for a cycle and a
  // revoked proxy, the trap's Error; values that are not Errors arrive as new Errors.
  assert.equal(out.cyclic['Uri.file'], 'TypeError: Converting circular structure to JSO');
  assert.match(out.revoked['Uri.file'], /^TypeError: /);
  assert.equal(out.trapping['Uri.file'], 'Error: trap');
  assert.match(out.symbolThrower['Uri.file'], /^GenericFailure: /);
  assert.match(out.nameGetter['Uri.file'], /^(PendingException|GenericFailure|StringExpected)|^threw number$/);
  assert.match(out.stringifyNumber['Uri.file'], /^\w+: /);
  for (const name of ['cyclic', 'revoked', 'trapping', 'symbolThrower']) {
    assert.match(out[name]['QualifierUtils.isMncCode'], /^NumberExpected: /, name);
  }
  assert.equal(out.after, 'file:///still/works');
});

test('prototype setters that re-enter the module during every result conversion do not break it', (t) => {
  const root = fs.mkdtempSync(path.join(fs.realpathSync(os.tmpdir()), 'tessaly-setters-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  writeSmallWorkspace(root);
  const uri = `file://${root}`;
  // Names the module sets on its result objects and indices it sets on its arrays, given setters on the
  // prototypes. ("value" is left out: on Object.prototype it would break the property descriptors
  // Node.js makes.)
  const keys = ['0', '1', '2', '3', 'qualifierType', 'qualifierValue', 'qualifier_type', 'qualifier_value', 'app',
                'modules', 'srcPath', 'name', 'targets', 'string'];
  const { value: out } = runChild('callers_reentering_setters.cjs', {
    input: { uri, app: path.join(root, 'app'), rootLength: root.length, keys },
    flags: ['--expose-gc'],
    guardMs: 300_000,
  });
  assert.ok(out.reentered > 500, `the setters ran (${out.reentered} times)`);
  const en = [{ qualifier_type: 'LanguageCode', qualifier_value: 'en' }, { qualifier_type: 'RegionCode', qualifier_value: 'US' }];
  const expected = {
    projects: 1,
    profile: { app: {}, modules: [{ name: 'entry', srcPath: './entry' }] },
    moduleProfile: { name: 'entry', targets: [{ name: 'default' }] },
    target: { name: 'default' },
    sources: [systemPath('/app/entry/src/main')],
    qualifiers: [
      ['MCC', 'mcc460'], ['MNC', 'mnc00'], ['LanguageCode', 'zh'], ['LanguageCode', 'Hans'], ['RegionCode', 'CN'],
      ['Orientation', 'vertical'], ['DeviceType', 'phone'], ['ColorMode', 'dark'], ['ScreenDensity', 'xxldpi'],
    ].map(([qualifierType, qualifierValue]) => ({ qualifierType, qualifierValue })),
    directories: ['base', 'base', en, en],
    parsed: { string: [{ name: 'app_name', value: 'Tessaly' }, { name: 'desc', value: 'd\u00e9j\u00e0' }] },
    refs: ['$string:app_name', '$string:desc'],
    chain: ['app.string.app_name', 'app.string.desc', 'app.string.app_name', 'app.string.desc'],
  };
  for (const round of out.rounds) assert.deepEqual(JSON.parse(round), expected);
});

test('built-ins replaced after the module loaded do not change what the entries answer or throw', (t) => {
  const root = fs.mkdtempSync(path.join(fs.realpathSync(os.tmpdir()), 'tessaly-builtins-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  writeSmallWorkspace(root);
  const { value: out } = runChild('callers_replaced_builtins.cjs', { input: { uri: `file://${root}` } });
  assert.equal(out.after, out.before);
  const before = JSON.parse(out.before);
  assert.ok(before.answers.length >= 2);
  assert.deepEqual(before.failures.map((f) => f.slice(0, 2)), [['threw', true], ['threw', true], ['threw', true], ['threw', true]]);
});
