// entriesOfText (lib/internal.cjs): the entries of a text an editor holds, searched as
// ElementJsonFileReference.findAll searches a file with that content, as plain objects.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import tessaly from './support/load.mjs';
import { elementWorkspace } from './support/resource_tree.mjs';
import { plainEntry } from './support/entries.mjs';

const require = createRequire(import.meta.url);
const internal = require.resolve('../../lib/internal.cjs');
const { entriesOfText } = require(internal);
const { ElementJsonFile, ElementJsonFileReference, Uri } = tessaly;

const repeat = (piece, times) => piece.repeat(times);
const entry = '{"s":[{"name":"a","value":"b"}]}';

/** Many groups, some of the same type one after the other, with non-ASCII texts here and there. */
function generated() {
  const groups = [];
  for (let g = 0; g < 60; g++) {
    const type = g % 7 === 0 ? 'string' : `t${g % 5}😀`;
    const entries = [];
    for (let i = 0; i < 40; i++) {
      entries.push(`{"name":"n${g}_${i}${i % 9 === 0 ? 'é中' : ''}","value":"v${i % 4 === 0 ? '\\n😀' : ''}${i}"}`);
    }
    groups.push(`"${type}": [\n  ${entries.join(',\n  ')}\n]`);
  }
  return `{\n${groups.join(',\n')}\n}\n`;
}

// [what, text, entries a file of that content has]: the count holds each row to what it is about.
const cases = [
  ['plain JSON, two groups', '{"string":[{"name":"a","value":"b"},{"name":"c","value":"d"}],"color":[{"name":"red","value":"#f00"}]}', 3],
  ['indented, CRLF line ends', '{\r\n  "string": [\r\n    { "name": "a", "value": "b" }\r\n  ]\r\n}\r\n', 1],
  ['line and block comments, comment marks inside strings', '// head\n{/* c */"s": /**/ [ // c\n{"name":"//x","value":"/* y */"}]} // end', 1],
  ['escapes kept as written', '{"s\\"\\u00e9":[{"name":"a\\"b\\\\","value":"x\\n\\/\\u00e9\\t"}]}', 1],
  ['unknown escape (the tree walk)', '{"s":[{"name":"a","value":"b\\x"}]}', 1],
  ['non-ASCII element type, name and value', '{"é":[{"name":"中文","value":"ü"},{"name":"b","value":"c"}]}', 2],
  ['characters outside the BMP count once', '{"😀":[{"name":"a😀b","value":"𝄞"},{"name":"𐍈","value":"😀😀"}]}', 2],
  ['outside the BMP, in a text the tree walk reads', '{"😀":[{"name":"a😀","value":"𝄞"},]}', 1],
  ['lone surrogates (as U+FFFD, in a file and in a text)', '{"s":[{"name":"a\uD800","value":"\uDC00b"}]}', 1],
  ['byte order mark', '\uFEFF' + entry, 1],
  ['NUL inside a string', '{"s":[{"name":"a\u0000","value":"b"}]}', 1],
  ['invalid JSON: trailing comma', '{"s":[{"name":"a","value":"b"},]}', 1],
  ['invalid JSON: missing comma between members', '{"s":[{"name":"a" "value":"b"}]}', 0],
  ['invalid JSON: an entry half typed', '{"s":[{"name":"a","value":"b"},{"name":"c","value":]}', 1],
  ['invalid JSON: the closing brace missing', '{"s":[{"name":"a","value":"b"},{"name":"c","value":"d"}]', 2],
  ['invalid JSON: a string left open', '{"s":[{"name":"a","value":"b"},{"name":"c]}', 0],
  ['invalid JSON: a group left open', '{"s":[{"name":"a","value":"b"}', 0],
  ['invalid JSON: raw line feed in a string', '{"s":[{"name":"a\n","value":"b"}]}', 1],
  ['empty text', '', 0],
  ['white space and comments only', ' \n/* a */ // b', 0],
  ['huge nesting, closed', `{"s":[{"name":"a","value":"b","x":${repeat('[', 300_000)}${repeat(']', 300_000)}}]}`, 1],
  ['deep nesting, one bracket unclosed: the tree walk', `${entry.slice(0, -1)},"x":${repeat('[', 5000)}${repeat(']', 4999)}}`, 1],
  ['huge nesting, one bracket unclosed: the tree parse is stopped over its budget',
    `${entry.slice(0, -1)},"x":${repeat('[', 400_000)}${repeat(']', 399_999)}}`, 0],
  ['huge nesting of groups, unclosed', `${entry.slice(0, -1)},"x":${repeat('{"s":[', 200_000)}`, 0],
  ['not an element file: prose', 'Lorem ipsum, "name": "a", "value": "b"', 0],
  ['not an element file: JSON5 with bare keys', "{ string: [ { name: 'a', value: 'b' } ] }", 0],
  ['not an element file: top-level array', '[{"name":"a","value":"b"},{"s":[{"name":"a","value":"b"}]}]', 0],
  ['not an element file: groups that are objects', '{"s":{"name":"a","value":"b"}}', 0],
  ['values that are not strings', '{"s":[{"name":"a","value":1},{"name":"b","value":{"v":"x"}},{"name":"c","value":null},{"name":"d","value":"e"}]}', 1],
  ['names that are not strings', '{"s":[{"name":1,"value":"a"},{"name":["b"],"value":"c"}]}', 0],
  ['the later name wins, value before name', '{"s":[{"value":"v","name":"a","name":"b"}]}', 1],
  ['several top-level values', '1 {"a":[{"name":"1","value":"x"}]} [] {"a":[{"name":"2","value":"y"}]}', 2],
  ['a generated file of 2,400 entries', generated(), 2400],
];

test('every case gives what findAll gives for a file of that content, field by field', (t) => {
  const ws = elementWorkspace(t);
  for (const [what, text, count] of cases) {
    const file = ElementJsonFile.create(ws.elementDirectory, ws.tree.write(`${ws.elementRel}/f.json`, text));
    const expected = ElementJsonFileReference.findAll(file).map(plainEntry);
    assert.equal(expected.length, count, `${what}: the file`);
    const found = entriesOfText(text);
    assert.ok(Array.isArray(found), what);
    assert.deepEqual(found, expected, what);
    for (const e of found) {
      assert.equal(Object.getPrototypeOf(e), Object.prototype, what);
      assert.deepEqual(Object.keys(e), Object.keys(expected[0]), what);
    }
  }
});

test('positions count code points and cover the tokens as written', () => {
  const text = '{"😀":[{"name":"a😀","value":"é𝄞"}]}';
  assert.deepEqual(entriesOfText(text), [{
    type: '😀', fullType: '"😀"', name: 'a😀', nameFullText: '"a😀"', value: 'é𝄞', valueFullText: '"é𝄞"',
    nameStart: 14, nameEnd: 18, valueStart: 27, valueEnd: 31,
  }]);
  const points = [...text];
  const [e] = entriesOfText(text);
  assert.equal(points.slice(e.nameStart, e.nameEnd).join(''), e.nameFullText);
  assert.equal(points.slice(e.valueStart, e.valueEnd).join(''), e.valueFullText);
});

test('anything that is not a string throws the module\'s text-conversion error', () => {
  const values = [undefined, null, 5, true, {}, [entry], new String(entry), Symbol('t'), 10n, () => entry, Uri.file('/a')];
  for (const value of values) {
    const error = (call) => {
      try {
        call();
      } catch (e) {
        return [e.constructor.name, e.message, e.code];
      }
      assert.fail(`${String(value)} did not throw`);
    };
    // The same error a public function that takes text gives for that value.
    const expected = error(() => Uri.file(value));
    assert.equal(expected[2], 'StringExpected');
    assert.match(expected[1], /^Failed to convert JavaScript value `.*` into native UTF-8 text$/s);
    assert.deepEqual(error(() => entriesOfText(value)), expected, String(value));
  }
  // No argument at all is the same as undefined; arguments after the text are not read.
  assert.throws(() => entriesOfText(), { code: 'StringExpected', message: /`Undefined`/ });
  assert.equal(entriesOfText(entry, 5).length, 1);
});

test('the text search is not a package export', () => {
  assert.ok(!('entriesOfText' in tessaly));
  assert.ok(!Object.keys(tessaly).some((name) => name.startsWith('__')));
  const manifest = JSON.parse(fs.readFileSync(new URL('../../package.json', import.meta.url), 'utf8'));
  assert.deepEqual(Object.keys(manifest.exports), ['.', './package.json']);
});

/**
 * Runs `script` in a child whose native module is a stand-in (`stand-in.cjs`) over the module this
 * process loaded: it counts how often it is loaded and how often its text search is called, and leaves
 * the text search out when `old` is set, as an older build has none.
 */
function withStandIn(t, { old }, script) {
  const native = Object.keys(require.cache).find((file) => file.endsWith('.node'));
  assert.ok(native, 'the native module is loaded');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-text-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const standIn = path.join(folder, 'stand-in.cjs');
  fs.writeFileSync(standIn, [
    `const native = require(${JSON.stringify(native)});`,
    'globalThis.loads = (globalThis.loads ?? 0) + 1;',
    'globalThis.calls = 0;',
    'const own = { ...native };',
    `if (${old}) delete own.__elementJsonTextEntries;`,
    'else own.__elementJsonTextEntries = (text) => (globalThis.calls++, native.__elementJsonTextEntries(text));',
    'module.exports = own;',
  ].join('\n'));
  const index = require.resolve('../../lib/index.cjs');
  const prelude = `const internal = require(${JSON.stringify(internal)}); const tessaly = require(${JSON.stringify(index)});\n`;
  const result = spawnSync(process.execPath, ['-e', prelude + script], {
    encoding: 'utf8',
    env: { ...process.env, TESSALY_NATIVE_PATH: standIn },
  });
  assert.equal(result.status, 0, result.stderr);
  return JSON.parse(result.stdout);
}

test('the search goes through the native module the package loaded, loaded once', (t) => {
  const out = withStandIn(t, { old: false }, [
    `const found = internal.entriesOfText(${JSON.stringify(entry)});`,
    'process.stdout.write(JSON.stringify({ loads: globalThis.loads, calls: globalThis.calls, names: found.map((e) => e.name),',
    '  exported: Object.keys(tessaly).includes("entriesOfText") }));',
  ].join('\n'));
  assert.deepEqual(out, { loads: 1, calls: 1, names: ['a'], exported: false });
});

test('with an older native build that has no text search, entriesOfText is undefined', (t) => {
  const out = withStandIn(t, { old: true }, [
    'const ok = tessaly.Uri.file("/x").toString();',
    'process.stdout.write(JSON.stringify({ search: typeof internal.entriesOfText, keys: Object.keys(internal), ok }));',
  ].join('\n'));
  assert.deepEqual(out, { search: 'undefined', keys: ['entriesOfText'], ok: 'file:///x' });
});
