// Hostile content: an element file of 100 MB, JSON nested a million levels deep in every file the
// module reads, and very long or odd texts handed in from JavaScript. Each case runs the module in a
// child process (a crash shows as a failed child, a hang is stopped by the child's guard) and checks
// the result the module promises.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { scratch } from './support/stress.mjs';
import { runChild } from './support/child.mjs';
import { memoryUnchecked } from './support/emulation.mjs';
import { systemPath } from './support/platform.mjs';

const PROJECT = "{ app: {}, modules: [{ srcPath: './entry' }] }";
const MODULE = "{ name: 'entry', targets: [{ name: 'default' }] }";

function elementWorkspace(t, prefix, needBytes) {
  const dir = scratch(prefix, { needBytes });
  t.after(() => dir.cleanup());
  const ws = dir.path('ws');
  const element = path.join(ws, 'app', 'entry', 'src', 'main', 'resources', 'base', 'element');
  fs.mkdirSync(element, { recursive: true });
  fs.writeFileSync(path.join(ws, 'app', 'build-profile.json5'), PROJECT);
  fs.writeFileSync(path.join(ws, 'app', 'entry', 'build-profile.json5'), MODULE);
  return { ws, element };
}

test('an element file of 100 MB gives all its entries, with code-point positions', (t) => {
  const { ws, element } = elementWorkspace(t, 'big', 256 << 20);
  // 1000 entries with values of 50,000 two-byte characters, then 20,000 small entries: about 100 MB.
  const bigValue = '\u00e9'.repeat(50_000);
  const big = 1000;
  const small = 20_000;
  const file = path.join(element, 'big.json');
  const fd = fs.openSync(file, 'w');
  fs.writeSync(fd, '{"string":[');
  for (let i = 0; i < big; i++) fs.writeSync(fd, `${i ? ',' : ''}{"name":"big${i}","value":"${bigValue}"}`);
  fs.writeSync(fd, '],\n"color":[');
  for (let i = 0; i < small; i++) fs.writeSync(fd, `${i ? ',' : ''}\n  {"name":"c${i}","value":"#${(i % 4096).toString(16)}"}`);
  fs.writeSync(fd, ']}');
  fs.closeSync(fd);
  const size = fs.statSync(file).size;
  t.diagnostic(`element file of ${(size / 1e6).toFixed(1)} MB`);
  assert.ok(size >= 100e6);

  // Where the entries must be: the JavaScript string of the file counted in code points, which for
  // this text (no character outside the BMP) is its string index.
  const text = fs.readFileSync(file, 'utf8');
  const firstName = text.indexOf('"big0"');
  const lastBigName = text.indexOf(`"big${big - 1}"`);
  const lastName = text.lastIndexOf(`"c${small - 1}"`);
  const expected = {
    count: big + small,
    first: ['$string:big0', firstName, firstName + 6, firstName + 15, firstName + 15 + bigValue.length + 2],
    lastBig: ['app.string.big999', lastBigName, lastBigName + 8],
    last: ['$color:c19999', lastName, lastName + 8, text.length - 3 - 6, text.length - 3, '#e1f'],
  };

  const { value: out } = runChild('content_large_file.cjs', { input: { ws, lastBig: big - 1 }, guardMs: 600_000 });
  for (const run of [out.strict, out.tolerant]) {
    assert.equal(run.count, expected.count);
    assert.deepEqual(run.first, expected.first);
    assert.deepEqual(run.lastBig, expected.lastBig);
    assert.deepEqual(run.last, expected.last);
    assert.equal(run.valueLength, bigValue.length);
  }
  assert.equal(out.parseError, 'string');
  assert.equal(out.contentLength, text.length + 2);
});

test('an element file of unclosed nesting: the tree parse is stopped within its memory budget', (t) => {
  // 3.8 MB of '{"name":' never closed. Each open object holds a parse stack node, so an unbounded parse
  // holds over a hundred bytes per byte of text; the budget is 32 per byte plus 16 MiB.
  const { ws, element } = elementWorkspace(t, 'unclosed', 16 << 20);
  const text = '{"name":'.repeat(475_000);
  fs.writeFileSync(path.join(element, 'unclosed.json'), text);
  fs.writeFileSync(path.join(element, 'broken.json'), '{"string":[{"name":"a","value":"b"}]} ,');
  const { value: out } = runChild('content_unclosed_nesting.cjs', { input: { ws } });
  assert.deepEqual([out.refs, out.again, out.broken], [0, 0, ['$string:a']]);
  const growth = out.peak - out.before;
  const MiB = 2 ** 20;
  t.diagnostic(`peak RSS ${(out.peak / MiB).toFixed(0)} MiB, ${(growth / text.length).toFixed(1)} bytes per byte of text over the ${(out.before / MiB).toFixed(0)} MiB before`);
  // Under the sanitizer runtime resident memory says little (padding, quarantine): only reported there.
  if (/libasan/.test(process.env.LD_PRELOAD ?? '') || memoryUnchecked(t)) return;
  assert.ok(growth < 32 * text.length + 48 * MiB, `resident memory grew by ${(growth / MiB).toFixed(0)} MiB`);
});

test('files longer than a JavaScript string can hold are treated as unreadable and never read', (t) => {
  // Sparse files report these sizes while occupying no disk.
  const { ws, element } = elementWorkspace(t, 'sparse', 16 << 20);
  const GB = 2 ** 30;
  const sparse = (file, size) => {
    fs.closeSync(fs.openSync(file, 'a'));
    fs.truncateSync(file, size);
  };
  sparse(path.join(element, 'string.json'), 3 * GB);
  fs.writeFileSync(path.join(element, 'kept.json'), '{"string":[{"name":"k","value":"v"}]}');
  for (const folder of ['huge', 'app/huge']) {
    fs.mkdirSync(path.join(ws, folder));
    sparse(path.join(ws, folder, 'build-profile.json5'), GB);
  }

  const { value: out } = runChild('content_beyond_string_length.cjs', { input: { ws, GB } });
  assert.deepEqual(out.big, { content: '', refs: [], parse: 'thrown' });
  assert.deepEqual(out.keptBefore, { content: '{"string":[{"name":"k","value":"v"}]}', refs: ['$string:k'], parse: 'parsed' });
  assert.deepEqual(out.keptAfter, { content: '', refs: [], parse: 'thrown' });
  assert.deepEqual(out.projects, [path.join(ws, 'app')]);
  assert.deepEqual(out.created, [null, null]);
  assert.deepEqual(out.project, [PROJECT, PROJECT, 1]);
  assert.deepEqual(out.module, [MODULE, MODULE, 1]);
  assert.equal(out.modulesNow, 0);  // the module folder's own profile is now too long to read
  // Nothing of the gigabytes was allocated: the child stays at the size of a Node.js process.
  t.diagnostic(`peak RSS of the child: ${(out.maxRss / 2 ** 20).toFixed(0)} MB`);
  assert.ok(out.maxRss < 512 * 2 ** 20, `peak RSS ${out.maxRss}`);
});

test('JSON nested a million levels deep is refused by every reader without exhausting the stack', (t) => {
  const { ws, element } = elementWorkspace(t, 'nest', 64 << 20);
  const levels = 1_000_000;
  const arrays = '['.repeat(levels) + ']'.repeat(levels);
  const objects = '{"a":'.repeat(levels) + '1' + '}'.repeat(levels);
  const deep = {
    'arrays.json': arrays,
    'objects.json': objects,
    'unclosed.json': '{"string":[' + '['.repeat(levels),
    'inside.json': `{"string":[{"name":"kept","value":"v"}],"deep":${arrays}}`,
  };
  for (const [name, text] of Object.entries(deep)) fs.writeFileSync(path.join(element, name), text);
  // Build profiles: a project, a module, and one of each that is later replaced by deep text.
  const project = (inner) => `{ app: {}, modules: [{ srcPath: './entry' }], deep: ${inner} }`;
  const module = (inner) => `{ name: 'entry', targets: [{ name: 'default', deep: ${inner} }] }`;
  for (const [folder, text] of [['deep-project', project(arrays)], ['deep-objects', project(objects)]]) {
    fs.mkdirSync(path.join(ws, folder));
    fs.writeFileSync(path.join(ws, folder, 'build-profile.json5'), text);
  }
  fs.mkdirSync(path.join(ws, 'app', 'deep-module'));
  fs.writeFileSync(path.join(ws, 'app', 'deep-module', 'build-profile.json5'), module(arrays));
  // At the reader's documented depth limit the value is still read and converted.
  const limit = 2048;
  fs.writeFileSync(path.join(element, 'limit.json'), '['.repeat(limit) + ']'.repeat(limit));
  fs.writeFileSync(path.join(element, 'over.json'), '['.repeat(limit + 1) + ']'.repeat(limit + 1));
  // What the child writes over the project's and the module's build profiles once they are read.
  const replacements = path.dirname(ws);
  fs.writeFileSync(path.join(replacements, 'project.json5'), project(arrays));
  fs.writeFileSync(path.join(replacements, 'module.json5'), module(objects));

  const { value: out } = runChild('content_deep_nesting.cjs', { input: { ws, names: [...Object.keys(deep), 'over.json'], replacements }, guardMs: 600_000 });
  const refused = { isError: true, code: 'string', message: 'string' };
  assert.deepEqual(out.files['arrays.json'], { refs: [], error: refused });
  assert.deepEqual(out.files['objects.json'], { refs: [], error: refused });
  assert.deepEqual(out.files['unclosed.json'], { refs: [], error: refused });
  // Entries beside a deep value are still found; parse() refuses the whole text.
  assert.deepEqual(out.files['inside.json'], { refs: ['$string:kept'], error: refused });
  assert.deepEqual(out.files['over.json'], { refs: [], error: refused });
  assert.equal(out.depth, limit);
  assert.deepEqual(out.projects, [path.join(ws, 'app')]);
  assert.deepEqual(out.created, [null, null]);
  assert.equal(out.deepModule, null);
  assert.equal(out.projectAfter, PROJECT);
  assert.equal(out.moduleAfter, MODULE);
  // The module folder's own build profile is nested a million deep by now.
  assert.equal(out.modules, 0);
});

test('very long and odd texts from JavaScript give answers, not crashes', () => {
  const { value: out } = runChild('content_odd_texts.cjs', { guardMs: 300_000 });
  assert.equal(out.parseLong, (16 << 20) + 1);
  assert.equal(out.fileLong, (4 << 20) + 2);
  assert.equal(out.dirnameLong, 4 << 20);
  assert.equal(out.hostLong, 'http');
  // Lone surrogates arrive as U+FFFD; NUL is a C0 control, percent-encoded in paths.
  assert.deepEqual(out.odd, [
    ['file:///', systemPath('/'), 'file:///'],
    ['file:///%00/x', systemPath('/\u0000/x'), 'file:///'],
    ['file:///', systemPath('/'), 'file:///'],
    ['file:///%EF%BF%BD%EF%BF%BD', systemPath('/\ufffd\ufffd'), 'file:///'],
    ['file:///%00%00', systemPath('/\u0000\u0000'), 'file:///%00%00'],
    ['file:///', systemPath('/'), 'file:///'],
  ]);
  // A million "zh" pieces of one underscore part are a million language codes.
  assert.deepEqual(out.qualifierLong, [0, 1 << 20]);
  assert.deepEqual(out.validators, [true, false]);
  assert.equal(out.detector, 0);
});
