// ElementJsonFile: the .json files of an element directory, their text as last read, JSON5 parsing
// and reloading.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import tessaly from './support/load.mjs';
import { elementWorkspace, unprivilegedOver } from './support/resource_tree.mjs';
import { runChild, unprivilegedSkip } from './support/child.mjs';
import { expectThrows } from './support/errors.mjs';
import { linksToFilesShowAsFiles, posixSpecialFiles, windows } from './support/platform.mjs';

const { ElementJsonFile, ElementDirectory, Uri } = tessaly;

function systemOrder(dir) {
  const handle = fs.opendirSync(dir);
  const names = [];
  for (let entry; (entry = handle.readSync()) !== null;) names.push(entry.name);
  handle.closeSync();
  return names;
}

const baseName = (file) => path.basename(file.getUri().fsPath);

test('findAll keeps regular files whose extension is exactly "json", in listing order', (t) => {
  const ws = elementWorkspace(t);
  const { tree, elementRel, elementPath } = ws;
  const long = 'n'.repeat(250) + '.json';  // 255 bytes
  const kept = { 'a.json': '{"a":[]}', 'x.y.json': '{}\n', '..json': '', [long]: '{"long":[]}' };
  for (const [name, content] of Object.entries(kept)) tree.write(`${elementRel}/${name}`, content);
  for (const name of ['b.JSON', '.json', 'c.json5', 'json', 'a.json.bak', 'notes.txt']) tree.write(`${elementRel}/${name}`, '{}');
  tree.mkdir(`${elementRel}/d.json`);
  tree.symlink('a.json', `${elementRel}/e.json`);
  // Under Wine the link to a file is shown as the file it leads to, so it is kept there.
  if (linksToFilesShowAsFiles) kept['e.json'] = kept['a.json'];
  tree.symlink(tree.mkdir('elsewhere'), `${elementRel}/g.json`);
  // A name that is not valid text is left out: bytes that are not UTF-8, on Windows an unpaired surrogate.
  if (windows) {
    tree.write(`${elementRel}/\ud800.json`, '{}');
    // Wine keeps its files on a Linux file system, which stores U+FFFD in the surrogate's place: a valid
    // name, so kept.
    if (fs.existsSync(path.join(elementPath, '\ufffd.json'))) {
      t.diagnostic('the unpaired surrogate was stored as U+FFFD');
      kept['\ufffd.json'] = '{}';
    }
  } else {
    fs.writeFileSync(tree.bytes(elementRel, [0xff, ...Buffer.from('.json')]), '{}');
  }

  const files = ElementJsonFile.findAll(ws.elementDirectory);
  const expected = systemOrder(elementPath).filter((name) => name in kept);
  assert.deepEqual(files.map(baseName), expected);
  for (const file of files) {
    assert.ok(file instanceof ElementJsonFile);
    assert.equal(file.getContent(), kept[baseName(file)]);
    assert.equal(file.getElementDirectory(), ws.elementDirectory);
    assert.equal(file.getUri().toString(), Uri.file(`${elementPath}/${baseName(file)}`).toString());
  }
  // Every call lists and reads again.
  tree.write(`${elementRel}/a.json`, 'changed');
  const again = ElementJsonFile.findAll(ws.elementDirectory).find((f) => baseName(f) === 'a.json');
  assert.equal(again.getContent(), 'changed');
  // A folder that is gone lists nothing.
  tree.remove(elementRel);
  assert.deepEqual(ElementJsonFile.findAll(ws.elementDirectory), []);
});

test('create: a path ending in ".json" that names a regular file, links followed', (t) => {
  const ws = elementWorkspace(t);
  const { tree, elementRel, elementPath } = ws;
  tree.write(`${elementRel}/a.json`, 'A');
  tree.write(`${elementRel}/b.JSON`, 'B');
  tree.write(`${elementRel}/plain.txt`, 'T');
  tree.mkdir(`${elementRel}/d.json`);
  tree.symlink('plain.txt', `${elementRel}/link.json`);
  tree.symlink('a.json', `${elementRel}/link.txt`);
  tree.symlink('gone.json', `${elementRel}/dangling.json`);
  tree.write('outside/o.json', 'O');
  const cases = [
    [`${elementPath}/a.json`, 'A'],
    [Uri.file(`${elementPath}/a.json`).toString(), 'A'],
    // The name of the path counts, not the name of the link's target.
    [`${elementPath}/link.json`, 'T'],
    [`${elementPath}/link.txt`, null],
    [tree.path('outside/o.json'), 'O'],
    ['a.json', null],
    [`${elementRel}/a.json`, null],
    [`${elementPath}/missing.json`, null],
    [`${elementPath}/dangling.json`, null],
    [`${elementPath}/d.json`, null],
    [`${elementPath}/b.JSON`, null],
    [`${elementPath}/plain.txt`, null],
    ['', null],
    ['https://example.com/a.json', null],
  ];
  for (const [location, content] of cases) {
    const file = ElementJsonFile.create(ws.elementDirectory, location);
    if (content === null) {
      assert.equal(file, null, location);
    } else {
      assert.ok(file instanceof ElementJsonFile, location);
      assert.equal(file.getContent(), content, location);
      assert.equal(file.getElementDirectory(), ws.elementDirectory);
    }
  }
  const file = ElementJsonFile.create(ws.elementDirectory, `${elementPath}/a.json`);
  assert.notEqual(file.getUri(), file.getUri());
  assert.ok(file.getUri().isEqual(Uri.file(`${elementPath}/a.json`)));
});

test('content is kept exactly; bytes that are not UTF-8 give empty content', (t) => {
  const ws = elementWorkspace(t);
  const cases = [
    ['crlf.json', '{\r\n  "s": []\r\n}\r\n', '{\r\n  "s": []\r\n}\r\n'],
    ['bom.json', '\ufeff{}', '\ufeff{}'],
    ['wide.json', '{"s":[{"name":"é","value":"😀 中"}]}  \n\n', '{"s":[{"name":"é","value":"😀 中"}]}  \n\n'],
    // Not "nul.json": NUL with any extension names the null device on Windows.
    ['zero-byte.json', 'a\u0000b', 'a\u0000b'],
    ['empty.json', '', ''],
    ['latin1.json', Buffer.from([0x7b, 0x22, 0xe9, 0x22, 0x7d]), ''],
    ['surrogate.json', Buffer.from([0x22, 0xed, 0xa0, 0x80, 0x22]), ''],
    ['overlong.json', Buffer.from([0xc0, 0xaf]), ''],
    ['truncated.json', Buffer.from([0x22, 0xf0, 0x9f, 0x98]), ''],
  ];
  for (const [name, bytes, content] of cases) {
    const file = ElementJsonFile.create(ws.elementDirectory, ws.tree.write(`${ws.elementRel}/${name}`, bytes));
    assert.equal(file.getContent(), content, name);
  }
  // A large file is read whole.
  const big = '{"s":[' + Array.from({ length: 20000 }, (_, i) => `{"name":"k${i}","value":"v${i}"}`).join(',') + ']}';
  assert.equal(ElementJsonFile.create(ws.elementDirectory, ws.tree.write(`${ws.elementRel}/big.json`, big)).getContent(), big);
});

test('parse: JSON5 values, byte-ordered keys, NaN as null, a fresh value on every call', (t) => {
  const ws = elementWorkspace(t);
  const write = (name, text) => ElementJsonFile.create(ws.elementDirectory, ws.tree.write(`${ws.elementRel}/${name}`, text));
  const file = write('v.json', "{ b: 1, a: [NaN, Infinity, -Infinity], '10': 'x', \"9\": true, B: 0x10, // note\n c: 2.5, d: {}, }");
  const value = file.parse();
  assert.deepEqual(Object.keys(value), ['9', '10', 'B', 'a', 'b', 'c', 'd']);
  assert.deepEqual(value, { 9: true, 10: 'x', B: 16, a: [null, null, null], b: 1, c: 2.5, d: {} });
  const second = file.parse();
  assert.notEqual(second, value);
  value.a.push(1);
  assert.deepEqual(file.parse().a, [null, null, null]);
  // The stored text is parsed, not the file on disk.
  ws.tree.write(`${ws.elementRel}/v.json`, '[1]');
  assert.equal(file.parse().b, 1);
  ElementJsonFile.reload(file);
  assert.deepEqual(file.parse(), [1]);
  // Later duplicate keys win; top-level scalars are values too.
  assert.deepEqual(write('dup.json', '{"k": 1, "k": 2}').parse(), { k: 2 });
  assert.equal(write('str.json', '"only"').parse(), 'only');
});

test('parse of text that is not JSON5 throws an Error with a status code, line and column', (t) => {
  const ws = elementWorkspace(t);
  const write = (name, bytes) => ElementJsonFile.create(ws.elementDirectory, ws.tree.write(`${ws.elementRel}/${name}`, bytes));
  const cases = [
    ['missing-value.json', '{\n  "a": 1,\n  "b": }\n', /line 3, column 8/],
    ['wide.json', '{"é😀": x}', /line 1, column 8/],
    ['trailing.json', '{} {}', /line 1, column 4/],
    ['unclosed.json', '{"s":[{"name":"ab', /line 1/],
    ['empty.json', '', /line 1, column 1/],
    // Unreadable as UTF-8: empty content, which is no JSON5 value either.
    ['latin1.json', Buffer.from([0x7b, 0x7d, 0xe9]), /line 1, column 1/],
  ];
  for (const [name, bytes, where] of cases) {
    const file = write(name, bytes);
    assert.throws(() => file.parse(), (e) => {
      assert.ok(e instanceof Error, name);
      assert.equal(typeof e.code, 'string', name);
      assert.notEqual(e.code, 'Ok');
      assert.match(e.message, where, name);
      return true;
    });
  }
});

test('reload: the stored text changes only on reload; a vanished or unreadable file gives ""', (t) => {
  const ws = elementWorkspace(t);
  const { tree, elementRel } = ws;
  const path = tree.write(`${elementRel}/a.json`, 'one');
  const file = ElementJsonFile.create(ws.elementDirectory, path);
  const twin = ElementJsonFile.create(ws.elementDirectory, path);
  const steps = [
    [() => tree.write(`${elementRel}/a.json`, 'two'), 'one', 'two'],
    [() => tree.remove(`${elementRel}/a.json`), 'two', ''],
    [() => tree.write(`${elementRel}/a.json`, 'three'), '', 'three'],
    [() => tree.write(`${elementRel}/a.json`, Buffer.from([0xff])), 'three', ''],
    [() => { tree.remove(`${elementRel}/a.json`); tree.mkdir(`${elementRel}/a.json`); }, '', ''],
    // reload makes no extension or kind check beyond reading a regular file: a link to one is read.
    [() => { tree.remove(`${elementRel}/a.json`); tree.symlink(tree.write('other.txt', 'four'), `${elementRel}/a.json`); }, '', 'four'],
  ];
  for (const [change, before, after] of steps) {
    change();
    assert.equal(file.getContent(), before);
    assert.equal(ElementJsonFile.reload(file), undefined);
    assert.equal(file.getContent(), after);
    assert.equal(file.getUri().fsPath, path);
  }
  // Another instance for the same file keeps its own text.
  assert.equal(twin.getContent(), 'one');
});

test('FIFOs are never opened for reading: findAll skips, create refuses, reload gives ""', { skip: posixSpecialFiles }, (t) => {
  // Run in a child so that a blocking open fails the test instead of stalling the whole run.
  const ws = elementWorkspace(t);
  ws.tree.write(`${ws.elementRel}/a.json`, '{"s":[]}');
  ws.tree.fifo(`${ws.elementRel}/f.json`);
  // A child that hangs on the FIFO is killed by runChild's guard, which fails the test.
  const { value } = runChild('element_json_file_fifo.cjs', { env: { TESSALY_ROOT: ws.tree.root }, guardMs: 60_000 });
  assert.deepEqual(value, { listed: ['a.json'], created: null, content: '' });
});

test('bad arguments: held element directory, path text, borrowed file', (t) => {
  const ws = elementWorkspace(t);
  const path = ws.tree.write(`${ws.elementRel}/a.json`, '{}');
  const directoryMessage = 'Unwrap value [tessaly::element_directory::ElementDirectory] from class Reference failed';
  const fileMessage = 'Failed to recover `ElementJsonFile` type from napi value';
  expectThrows([
    [() => ElementJsonFile.findAll({}), directoryMessage],
    [() => ElementJsonFile.findAll(), directoryMessage],
    [() => ElementJsonFile.findAll(ws.resourceDirectory), directoryMessage, 'InvalidArg'],
    [() => ElementJsonFile.create(ws.resourceDirectory, path), directoryMessage, 'InvalidArg'],
    [() => ElementJsonFile.create(ws.elementDirectory, 5), /^Failed to convert JavaScript value `Number 5 `/, 'StringExpected'],
    [() => ElementJsonFile.create(ws.elementDirectory), /^Failed to convert JavaScript value `Undefined`/, 'StringExpected'],
    [() => ElementJsonFile.reload({}), fileMessage],
    [() => ElementJsonFile.reload(), fileMessage],
    [() => ElementJsonFile.reload(path), fileMessage],
    [() => ElementJsonFile.reload(ws.elementDirectory), fileMessage, 'InvalidArg'],
  ]);
  // The second argument of findAll is not used.
  assert.equal(ElementJsonFile.findAll(ws.elementDirectory, 'ignored').length, 1);
  assert.ok(ElementDirectory.from(ws.resourceDirectory));
});

test('as an unprivileged user: unreadable files give empty content, unlistable folders no files', (t) => {
  const ws = elementWorkspace(t);
  const { tree, elementRel } = ws;
  tree.write(`${elementRel}/open.json`, '{"open":[]}');
  fs.chmodSync(tree.write(`${elementRel}/closed.json`, '{"closed":[]}'), 0o000);
  tree.write('ws/app/entry/src/main/resources/dark/element/x.json', '{"x":[]}');
  fs.chmodSync(tree.path('ws/app/entry/src/main/resources/dark/element'), 0o311);
  if (unprivilegedSkip()) return t.skip(unprivilegedSkip());
  const { value: result } = runChild('element_json_file_unreadable.cjs', unprivilegedOver(tree));
  assert.deepEqual(result, {
    base: { files: { 'open.json': '{"open":[]}', 'closed.json': '' }, created: null },
    // Not listable, but a file inside can still be opened by its path.
    dark: { files: {}, created: '{"x":[]}' },
  });
});
