// Fixes of check findings: element file edits that keep each file's formatting (and undo byte for byte),
// the fix of each rule, fixes put together per file, the unified diff, writing with the on-disk check,
// and `tessaly check --fix` / `--fix-dry-run` end to end.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import tessaly from './support/load.mjs';
import { systemPath } from './support/platform.mjs';
import { makeTree } from './support/workspace.mjs';
import { check, gatherWorkspace } from '../../lib/check/index.mjs';
import {
  addEntryEdit,
  outline,
  removeEntryEdit,
  renameEntryEdit,
  setValueEdit,
} from '../../lib/check/element_edits.mjs';
import { applyEdits, combineFixes, fixesOf, unifiedDiff, writeFixes } from '../../lib/check/fixes.mjs';

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const fixtures = path.join(repository, 'tests', 'data', 'check');
const bin = path.join(repository, 'bin', 'tessaly.mjs');

function cli(args, cwd) {
  const result = spawnSync(process.execPath, [bin, ...args], { cwd, encoding: 'utf8' });
  return { code: result.status, stdout: result.stdout, stderr: result.stderr };
}

const modelOf = (folder) => gatherWorkspace(tessaly, tessaly.Uri.file(folder));

/** An element file model of a text, as the edits see one (content and entries with their places). */
async function fileOf(t, text) {
  const tree = await makeTree({
    'app/build-profile.json5': "{ app: { products: [{ name: 'default' }] }, modules: [{ name: 'entry', srcPath: './entry' }] }",
    'app/entry/build-profile.json5': "{ apiType: 'stageMode', targets: [{ name: 'default' }] }",
    'app/entry/src/main/module.json5': '{ "module": { "name": "entry" } }',
    'app/entry/src/main/resources/base/element/string.json': text,
  });
  t.after(() => tree.cleanup());
  const model = modelOf(tree.root);
  return model.elementFiles.get(tree.path('app/entry/src/main/resources/base/element/string.json'));
}

test('every element file of the fixtures: each edit and its opposite give the file back byte for byte', () => {
  let files = 0;
  for (const folder of fs.readdirSync(fixtures)) {
    if (!fs.statSync(path.join(fixtures, folder)).isDirectory()) continue;
    for (const file of modelOf(path.join(fixtures, folder)).elementFiles.values()) {
      const text = file.content;
      assert.equal(fs.readFileSync(file.fsPath, 'utf8'), text, 'the model holds the file as it is on disk');
      const root = outline(text);
      if (root?.kind !== 'object') continue;
      files++;
      const where = path.relative(fixtures, file.fsPath);
      // An entry added to each type's list, then removed again.
      for (const member of root.items) {
        const added = applyEdits(text, [addEntryEdit(file.fsPath, text, member.key, 'zz_added', '"v"')]);
        assert.notEqual(added, text);
        const start = [...added.slice(0, added.indexOf('"zz_added"'))].length;
        const removal = removeEntryEdit({ fsPath: file.fsPath, content: added }, { nameStart: start });
        assert.equal(applyEdits(added, [removal]), text, `${where}: ${member.key} added and removed`);
      }
      // Each entry renamed and renamed back; each string value changed and changed back.
      for (const entry of file.entries) {
        const renamed = applyEdits(text, [renameEntryEdit(file, entry, 'zz_other')]);
        const moved = { ...entry, nameEnd: entry.nameEnd + 'zz_other'.length - [...entry.name].length };
        const back = renameEntryEdit({ fsPath: file.fsPath, content: renamed }, { nameStart: entry.nameStart, nameEnd: moved.nameEnd }, entry.name);
        assert.equal(applyEdits(renamed, [back]), text, `${where}: ${entry.name} renamed and back`);
        if (!entry.isString || entry.value.includes('\\')) continue;
        const changed = applyEdits(text, [setValueEdit(file, entry, 'other')]);
        const valueEnd = entry.valueStart + [...'"other"'].length;
        const restored = setValueEdit({ fsPath: file.fsPath, content: changed }, { valueStart: entry.valueStart, valueEnd }, entry.value);
        assert.equal(applyEdits(changed, [restored]), text, `${where}: ${entry.name} value changed and back`);
      }
    }
  }
  assert.ok(files > 40, `the fixtures hold element files (${files})`);
});

test('an added entry is written as the file writes its entries', async (t) => {
  // [what, file text, expected text after adding string "added" = "New"]
  const cases = [
    [
      'one line per entry, no trailing comma',
      '{\n  "string": [\n    { "name": "a", "value": "A" }\n  ]\n}\n',
      '{\n  "string": [\n    { "name": "a", "value": "A" },\n    { "name": "added", "value": "New" }\n  ]\n}\n',
    ],
    [
      'entries over several lines, tabs, CRLF and a byte-order mark',
      '\ufeff{\r\n\t"string": [\r\n\t\t{\r\n\t\t\t"name": "a",\r\n\t\t\t"value": "A"\r\n\t\t}\r\n\t]\r\n}\r\n',
      '\ufeff{\r\n\t"string": [\r\n\t\t{\r\n\t\t\t"name": "a",\r\n\t\t\t"value": "A"\r\n\t\t},\r\n\t\t{\r\n\t\t\t"name": "added",\r\n\t\t\t"value": "New"\r\n\t\t}\r\n\t]\r\n}\r\n',
    ],
    [
      'JSON5: single quotation marks, bare keys, a trailing comma and comments',
      "{\n  // texts\n  string: [\n    { name: 'a', value: 'A' }, // first\n    { name: 'b', value: 'B' },\n  ],\n}\n",
      "{\n  // texts\n  string: [\n    { name: 'a', value: 'A' }, // first\n    { name: 'b', value: 'B' },\n    { name: 'added', value: 'New' },\n  ],\n}\n",
    ],
    [
      'the sibling has an attr: a plain entry in the file quotation marks',
      '{\n  "string": [\n    { "name": "a", "value": "A", "attr": { "translatable": false } }\n  ]\n}\n',
      '{\n  "string": [\n    { "name": "a", "value": "A", "attr": { "translatable": false } },\n    { "name": "added", "value": "New" }\n  ]\n}\n',
    ],
    [
      'no list of the type yet',
      '{\n  "color": [\n    { "name": "c", "value": "#fff" }\n  ]\n}\n',
      '{\n  "color": [\n    { "name": "c", "value": "#fff" }\n  ],\n  "string": [\n    { "name": "added", "value": "New" }\n  ]\n}\n',
    ],
    ['an empty list', '{\n  "string": []\n}\n', '{\n  "string": [\n    { "name": "added", "value": "New" }\n  ]\n}\n'],
  ];
  for (const [what, text, expected] of cases) {
    await t.test(what, async (t) => {
      const file = await fileOf(t, text);
      const edit = addEntryEdit(file.fsPath, file.content, 'string', 'added', '"New"');
      assert.equal(applyEdits(file.content, [edit]), expected);
    });
  }
});

test('entries after characters outside the Basic Multilingual Plane: code points found as UTF-16 indexes', async (t) => {
  const file = await fileOf(t, '{ "string": [ { "name": "party", "value": "🎉🎉 time" }, { "name": "after", "value": "x🎉" } ] }');
  const [party, after] = file.entries;
  assert.equal(applyEdits(file.content, [renameEntryEdit(file, after, 'later')]), file.content.replace('"after"', '"later"'));
  assert.equal(applyEdits(file.content, [setValueEdit(file, after, 'y')]), file.content.replace('"x🎉"', '"y"'));
  assert.equal(applyEdits(file.content, [setValueEdit(file, party, '🎈')]), file.content.replace('"🎉🎉 time"', '"🎈"'));
  assert.equal(applyEdits(file.content, [removeEntryEdit(file, party)]), '{ "string": [ { "name": "after", "value": "x🎉" } ] }');
});

test('removing an entry takes its separator along, wherever it stands', () => {
  const text = "{ string: [\n  { name: 'a', value: 'A' },\n  { name: 'b', value: 'B' },\n  { name: 'c', value: 'C' },\n] }";
  // [name removed, expected text]
  const cases = [
    ['a', "{ string: [\n  { name: 'b', value: 'B' },\n  { name: 'c', value: 'C' },\n] }"],
    ['b', "{ string: [\n  { name: 'a', value: 'A' },\n  { name: 'c', value: 'C' },\n] }"],
    ['c', "{ string: [\n  { name: 'a', value: 'A' },\n  { name: 'b', value: 'B' },\n] }"],
  ];
  for (const [name, expected] of cases) {
    const nameStart = text.indexOf(`'${name}'`);
    assert.equal(applyEdits(text, [removeEntryEdit({ fsPath: 'x', content: text }, { nameStart })]), expected, name);
  }
  const single = '{ "string": [ { "name": "a", "value": "A" } ] }';
  assert.equal(applyEdits(single, [removeEntryEdit({ fsPath: 'x', content: single }, { nameStart: single.indexOf('"a"') })]), '{ "string": [ ] }');
});

/** A workspace with one planted mistake of each fixable rule. */
const FIXABLE = {
  'app/build-profile.json5': "{ app: { products: [{ name: 'default' }] }, modules: [{ name: 'entry', srcPath: './entry' }] }",
  'app/entry/build-profile.json5': "{ apiType: 'stageMode', targets: [{ name: 'default' }] }",
  'app/entry/src/main/module.json5': '{ "module": { "name": "entry", "label": "$string:title" } }',
  'app/entry/src/main/ets/Index.ets': "Text($r('app.string.title'))\nText($r('app.string.nowhere'))\nText($r('app.color.tint'))\n",
  'app/entry/src/main/resources/base/element/string.json':
    '{\n  "string": [\n    { "name": "title", "value": "Hello" },\n    { "name": "bye", "value": "Bye" },\n    { "name": "title", "value": "Hello" }\n  ]\n}\n',
  'app/entry/src/main/resources/de/element/string.json':
    '{\n  "string": [\n    { "name": "title", "value": "" },\n    { "name": "only_here", "value": "Nur hier" }\n  ]\n}\n',
  'app/entry/src/main/resources/fr/element/string.json': '{\n  "string": [\n    { "name": "title", "value": "Bonjour" }\n  ]\n}\n',
  'app/entry/src/main/resources/en_gb/element/string.json': '{\n  "string": [\n    { "name": "title", "value": "Hello" }\n  ]\n}\n',
};

test('the fixes of each rule', async (t) => {
  const tree = await makeTree(FIXABLE);
  t.after(() => tree.cleanup());
  const model = modelOf(tree.root);
  const findings = check(tessaly, model);
  const res = (relative) => tree.path(`app/entry/src/main/resources/${relative}`);
  const applied = (fix) => {
    const edit = fix.changes[0];
    return edit.create ? edit.text : edit.rename ? `${edit.rename} -> ${edit.to}` : applyEdits(edit.text, fix.changes);
  };
  const fixesFor = (ruleId) => findings.filter((f) => f.ruleId === ruleId).flatMap((f) => fixesOf(f));
  // [rule, titles and safety of its fixes, what the first fix makes]
  const cases = [
    ['duplicate-entry', [['Remove the later definition of string \'title\'', true]],
      '{\n  "string": [\n    { "name": "title", "value": "Hello" },\n    { "name": "bye", "value": "Bye" }\n  ]\n}\n'],
    ['empty-value', [["Fill string 'title' with the base text", true]],
      '{\n  "string": [\n    { "name": "title", "value": "Hello" },\n    { "name": "only_here", "value": "Nur hier" }\n  ]\n}\n'],
    ['missing-translation', [["Add string 'bye' to de with the base text", false], ["Add string 'bye' to fr with the base text", false], ["Add string 'bye' to all 2 directories with the base text", false]],
      '{\n  "string": [\n    { "name": "title", "value": "" },\n    { "name": "only_here", "value": "Nur hier" },\n    { "name": "bye", "value": "Bye" }\n  ]\n}\n'],
    ['extra-translation', [["Remove string 'only_here' from de", false], ["Add string 'only_here' to base with this value", false]],
      '{\n  "string": [\n    { "name": "title", "value": "" }\n  ]\n}\n'],
    ['unknown-reference', [["Create string 'nowhere' in base of entry", false], ["Create color 'tint' in base of entry", false]],
      '{\n  "string": [\n    { "name": "title", "value": "Hello" },\n    { "name": "bye", "value": "Bye" },\n    { "name": "title", "value": "Hello" },\n    { "name": "nowhere", "value": "" }\n  ]\n}\n'],
    ['invalid-resource-directory', [["Rename folder 'en_gb' to 'en_GB'", true]], `${res('en_gb')} -> ${res('en_GB')}`],
  ];
  for (const [ruleId, titles, first] of cases) {
    const fixes = fixesFor(ruleId);
    assert.deepEqual(fixes.map((f) => [f.title, f.safe]), titles, ruleId);
    assert.equal(applied(fixes[0]), first, ruleId);
  }
  // A colour created where the base directory has no file of colours: a new file.
  const tint = fixesFor('unknown-reference')[1].changes[0];
  assert.equal(tint.create, res('base/element/color.json'));
  assert.deepEqual(JSON.parse(tint.text), { color: [{ name: 'tint', value: '' }] });
  // A duplicate whose two values differ: which is used is not known, so the removal is not safe.
  const other = await makeTree({ ...FIXABLE, 'app/entry/src/main/resources/base/element/string.json': '{ "string": [ { "name": "title", "value": "A" }, { "name": "title", "value": "B" } ] }' });
  t.after(() => other.cleanup());
  const duplicate = check(tessaly, modelOf(other.root)).find((f) => f.ruleId === 'duplicate-entry');
  assert.equal(fixesOf(duplicate)[0].safe, false);
});

test('fixes put together: inserts at one place in order, overlapping fixes left for later, a diff of the result', () => {
  const text = 'a\nb\nc\n';
  const edit = (start, end, newText) => ({ fsPath: '/f', start, end, newText, text });
  const one = { title: 'one', changes: [edit(2, 2, 'x\n')] };
  const two = { title: 'two', changes: [edit(2, 2, 'y\n')] };
  const clash = { title: 'clash', changes: [edit(0, 3, 'z')] };
  const later = { title: 'later', changes: [edit(4, 5, 'C')] };
  const combined = combineFixes([one, two, clash, later]);
  assert.deepEqual(combined.applied.map((f) => f.title), ['one', 'two', 'later']);
  assert.deepEqual(combined.skipped.map((f) => f.title), ['clash']);
  const after = applyEdits(text, combined.files.get('/f').edits);
  assert.equal(after, 'a\nx\ny\nb\nC\n');
  assert.equal(unifiedDiff('f', text, after), '--- a/f\n+++ b/f\n@@ -1,3 +1,5 @@\n a\n+x\n+y\n b\n-c\n+C\n');
  assert.equal(unifiedDiff('n', null, 'new\n'), '--- /dev/null\n+++ b/n\n@@ -0,0 +1,1 @@\n+new\n');
  assert.equal(unifiedDiff('f', 'a', 'b'), '--- a/f\n+++ b/f\n@@ -1,1 +1,1 @@\n-a\n\\ No newline at end of file\n+b\n\\ No newline at end of file\n');
});

test('a file changed on disk after it was read is not written', async (t) => {
  const tree = await makeTree(FIXABLE);
  t.after(() => tree.cleanup());
  const findings = check(tessaly, modelOf(tree.root));
  const duplicate = findings.find((f) => f.ruleId === 'duplicate-entry');
  const empty = findings.find((f) => f.ruleId === 'empty-value');
  const combined = combineFixes([fixesOf(duplicate)[0], fixesOf(empty)[0]]);
  const base = tree.path('app/entry/src/main/resources/base/element/string.json');
  const de = tree.path('app/entry/src/main/resources/de/element/string.json');
  fs.appendFileSync(base, ' ');
  const changedText = fs.readFileSync(base, 'utf8');
  const result = writeFixes(combined, fs);
  assert.deepEqual(result.changed, [base]);
  assert.deepEqual(result.written, [de]);
  assert.equal(fs.readFileSync(base, 'utf8'), changedText);
  assert.match(fs.readFileSync(de, 'utf8'), /"title", "value": "Hello"/);
});

test('a rename is made unless its new name is taken by another folder, also where letter case is ignored', () => {
  // One folder's names on a file system that keeps or ignores letter case, as writeFixes uses it; one
  // that ignores case may also take a rename that changes case alone for no change (Wine's does).
  const folder = path.resolve('res');
  const fileSystem = (names, { ignoresCase, keepsOldCase = false }) => {
    const same = (a, b) => (ignoresCase ? a.toLowerCase() === b.toLowerCase() : a === b);
    const find = (fsPath) => names.findIndex((name) => path.dirname(fsPath) === folder && same(name, path.basename(fsPath)));
    return {
      names,
      existsSync: (fsPath) => fsPath === folder || find(fsPath) !== -1,
      readdirSync: (fsPath) => (fsPath === folder ? [...names] : []),
      renameSync: (from, to) => {
        if (find(from) === -1 || (find(to) !== -1 && find(to) !== find(from))) throw new Error(`cannot rename ${from} to ${to}`);
        if (!(keepsOldCase && same(path.basename(from), path.basename(to)))) names.splice(find(from), 1, path.basename(to));
      },
    };
  };
  const cases = [
    { names: ['en_gb'], ignoresCase: true, from: 'en_gb', to: 'en_GB', after: ['en_GB'] },
    { names: ['en_gb'], ignoresCase: true, keepsOldCase: true, from: 'en_gb', to: 'en_GB', after: ['en_GB'] },
    { names: ['en_gb'], ignoresCase: false, from: 'en_gb', to: 'en_GB', after: ['en_GB'] },
    { names: ['en_gb', 'en_GB'], ignoresCase: false, from: 'en_gb', to: 'en_GB', after: ['en_gb', 'en_GB'] },
    { names: ['zh-CN', 'zh_CN'], ignoresCase: true, from: 'zh-CN', to: 'zh_CN', after: ['zh-CN', 'zh_CN'] },
    { names: [], ignoresCase: true, from: 'en_gb', to: 'en_GB', after: [] },
  ];
  for (const { names, ignoresCase, keepsOldCase, from, to, after } of cases) {
    const fake = fileSystem([...names], { ignoresCase, keepsOldCase });
    const renames = [{ rename: path.join(folder, from), to: path.join(folder, to) }];
    const result = writeFixes({ files: new Map(), creates: new Map(), renames }, fake);
    const made = after.includes(to) && !names.includes(to);
    const label = `${names.join(',')} ${from} -> ${to}${ignoresCase ? ' ignoring case' : ''}${keepsOldCase ? ', keeping it' : ''}`;
    assert.deepEqual([result.written.length, result.changed.length, fake.names], [made ? 1 : 0, made ? 0 : 1, after], label);
  }
});

test('tessaly check --fix and --fix-dry-run', async (t) => {
  const tree = await makeTree(FIXABLE);
  t.after(() => tree.cleanup());
  const before = new Map(Object.keys(FIXABLE).map((relative) => [relative, fs.readFileSync(tree.path(relative), 'utf8')]));
  const plain = cli(['check', '--color', 'never', 'app'], tree.root);

  const dry = cli(['check', '--color', 'never', '--fix-dry-run', 'app'], tree.root);
  for (const [relative, text] of before) assert.equal(fs.readFileSync(tree.path(relative), 'utf8'), text, `${relative} untouched by a dry run`);
  // The diff writes its paths with "/" on every system, as patch tools read them; the report after it
  // writes them as the system does.
  assert.match(dry.stdout, /^--- a\/app\/entry\/src\/main\/resources\/base\/element\/string\.json\n\+\+\+ b\/app\/entry\/src\/main\/resources\/base\/element\/string\.json$/m);
  assert.match(dry.stdout, /^-    \{ "name": "title", "value": "" \},$/m);
  assert.match(dry.stdout, /^rename from app\/entry\/src\/main\/resources\/en_gb\nrename to app\/entry\/src\/main\/resources\/en_GB$/m);
  assert.match(dry.stderr, /would fix 3 problems in 3 files/);
  const json = cli(['check', '--format', 'json', '--fix-dry-run', 'app'], tree.root);
  assert.doesNotThrow(() => JSON.parse(json.stdout), 'the diff goes to stderr beside a JSON report');
  assert.match(json.stderr, /^--- a\//m);

  const fixed = cli(['check', '--color', 'never', '--fix', 'app'], tree.root);
  assert.match(fixed.stderr, /fixed 3 problems in 3 files/);
  assert.equal(fixed.stdout, dry.stdout.slice(dry.stdout.indexOf(systemPath('app/entry/src/main/ets'))), 'the report of a fix is the dry run\'s');
  // Renamed by its listing: on a file system that ignores case the old name would open the new one too.
  const listed = fs.readdirSync(tree.path('app/entry/src/main/resources')).filter((name) => name.toLowerCase() === 'en_gb');
  assert.deepEqual(listed, ['en_GB']);
  assert.ok(fs.existsSync(tree.path('app/entry/src/main/resources/en_GB/element/string.json')));
  const again = cli(['check', '--color', 'never', 'app'], tree.root);
  assert.equal(again.stdout, fixed.stdout, 'what is left is what the fix reported');
  assert.equal(again.code, fixed.code);
  // The duplicate (an error) was the only error besides the unknown references, which are left.
  assert.equal(plain.code, 1);
  assert.doesNotMatch(again.stdout, /duplicate-entry|empty-value|invalid-resource-directory/);
  assert.match(again.stdout, /unknown-reference/);
  assert.equal(cli(['check', '--fix', '--fix-dry-run', 'app'], tree.root).code, 2);
});

test('tessaly check --fix writes a CRLF file with a byte-order mark back with both', async (t) => {
  const translation = '\ufeff{\r\n\t"string": [\r\n\t\t{ "name": "title", "value": "" },\r\n\t\t{ "name": "bye", "value": "Au revoir" }\r\n\t]\r\n}\r\n';
  const tree = await makeTree({
    ...FIXABLE,
    'app/entry/src/main/resources/fr/element/string.json': translation,
  });
  t.after(() => tree.cleanup());
  const fixed = cli(['check', '--fix', 'app'], tree.root);
  assert.match(fixed.stderr, /fixed 4 problems in 4 files/);
  const fr = fs.readFileSync(tree.path('app/entry/src/main/resources/fr/element/string.json'));
  assert.equal(fr.toString('utf8'), translation.replace('"value": ""', '"value": "Hello"'));
  assert.deepEqual([...fr.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
});
