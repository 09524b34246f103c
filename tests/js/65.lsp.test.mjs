// `tessaly lsp --stdio` driven as an editor drives it: JSON-RPC over the child's stdin and stdout, on a
// copy of the example workspace with a source file and a resource JSON file that hold references.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { CancellationTokenSource } from 'vscode-jsonrpc/node.js';
import { applyChanges, TextLines } from '../../lib/lsp/text.mjs';
import { LspClient, markdownPath, uriOf } from './support/lsp_client.mjs';
import { makeTree } from './support/workspace.mjs';

const example = fileURLToPath(new URL('../../examples/workspace', import.meta.url));

// Two emoji and an accented letter before the references, so that UTF-16 and code-point columns differ.
const SOURCE = [
  '// 🎉🎉 é page',
  "Text('🎉🎉' + app.string.greeting); Text(app.color.primary)",
  'const typed = app.',
  'const named = app.string.',
  'const partial = app.string.gre',
  'const missing = app.string.nowhere',
  '',
].join('\n');
const PAGES = '{ "title": "$string:greeting", "other": "$string:" }\n';

async function exampleCopy(t) {
  const tree = await makeTree({}, { prefix: 'tessaly-lsp-' });
  t.after(() => tree.cleanup());
  fs.cpSync(example, tree.root, { recursive: true });
  const at = (relative) => path.join(tree.root, relative);
  const files = {
    source: at('shop/entry/src/main/ets/pages/Refs.ets'),
    pages: at('shop/entry/src/main/resources/base/profile/pages.json'),
    baseStrings: at('shop/entry/src/main/resources/base/element/string.json'),
    zhStrings: at('shop/entry/src/main/resources/zh_CN/element/string.json'),
    enStrings: at('shop/entry/src/main/resources/en_US/element/string.json'),
    baseColors: at('shop/entry/src/main/resources/base/element/color.json'),
    darkColors: at('shop/entry/src/main/resources/dark/element/color.json'),
    shopProfile: at('shop/build-profile.json5'),
  };
  fs.writeFileSync(files.source, SOURCE);
  fs.mkdirSync(path.dirname(files.pages), { recursive: true });
  fs.writeFileSync(files.pages, PAGES);
  return { tree, root: tree.root, files };
}

async function startOn(t, folders, options = {}) {
  const client = await LspClient.start({ folders, ...options });
  t.after(() => client.stop());
  await client.loggedEver((l) => /^index ready/.test(l.message));
  return client;
}

/** Line and UTF-16 character of the first occurrence of `needle` (plus `offset`) in `text`. */
function find(text, needle, offset = 0) {
  const index = text.indexOf(needle);
  assert.ok(index >= 0, `${needle} not in the text`);
  const before = text.slice(0, index + offset).split('\n');
  return { line: before.length - 1, character: before.at(-1).length };
}

/** The same position with the character counted in code points. */
function inCodePoints(text, { line, character }) {
  return { line, character: [...text.split('\n')[line].slice(0, character)].length };
}

const labels = (list) => list.items.map((i) => i.label);

test('positions: code points to UTF-16 and UTF-32 line and character, and back', () => {
  // [text, code-point offset, UTF-16 position, UTF-32 position]
  const cases = [
    ['ab', 1, [0, 1], [0, 1]],
    ['🎉x', 1, [0, 2], [0, 1]],
    ['🎉🎉"n"', 3, [0, 5], [0, 3]],
    ['é🎉\n🎉a', 4, [1, 2], [1, 1]],
    ['a\r\n🎉b', 4, [1, 2], [1, 1]],
    ['a\r🎉b', 3, [1, 2], [1, 1]],
    // A lone surrogate is one code point and one unit.
    ['\ud800x🎉y', 4, [0, 5], [0, 4]],
    ['🎉', 1, [0, 2], [0, 1]],
    ['🎉', 9, [0, 2], [0, 1]],
  ];
  for (const [text, offset, [line16, char16], [line32, char32]] of cases) {
    const lines = new TextLines(text);
    const name = JSON.stringify(text);
    assert.deepEqual(lines.positionOfCodePoint(offset, 'utf-16'), { line: line16, character: char16 }, name);
    assert.deepEqual(lines.positionOfCodePoint(offset, 'utf-32'), { line: line32, character: char32 }, name);
    const index = lines.indexOfCodePoint(offset);
    assert.equal(lines.indexOfPosition({ line: line16, character: char16 }, 'utf-16'), index, name);
    assert.equal(lines.indexOfPosition({ line: line32, character: char32 }, 'utf-32'), index, name);
    assert.equal(lines.codePointOfIndex(index), Math.min(offset, [...text].length), name);
  }
  // Past the end of a line: the end of that line; past the last line: the end of the text; inside a
  // surrogate pair: its start.
  const lines = new TextLines('a🎉\r\nb');
  assert.equal(lines.indexOfPosition({ line: 0, character: 99 }, 'utf-16'), 3);
  assert.equal(lines.indexOfPosition({ line: 0, character: 99 }, 'utf-32'), 3);
  assert.equal(lines.indexOfPosition({ line: 7, character: 0 }, 'utf-16'), 6);
  assert.equal(lines.indexOfPosition({ line: 0, character: 2 }, 'utf-16'), 1);
  // The check rules' 1-based line and code-point column, where only "\n" ends a line.
  assert.deepEqual(lines.positionOfLineColumn(1, 3, 'utf-16'), { line: 0, character: 3 });
  assert.deepEqual(lines.positionOfLineColumn(2, 1, 'utf-32'), { line: 1, character: 0 });
  const loneReturn = new TextLines('a\r🎉b\nc');
  assert.deepEqual(loneReturn.positionOfLineColumn(1, 4, 'utf-16'), { line: 1, character: 2 });
  assert.deepEqual(loneReturn.positionOfLineColumn(1, 4, 'utf-32'), { line: 1, character: 1 });
  assert.deepEqual(loneReturn.positionOfLineColumn(2, 1, 'utf-16'), { line: 2, character: 0 });

  // Incremental changes in either encoding, applied in order.
  const text = '🎉a\n🎉b';
  assert.equal(applyChanges(text, [{ range: { start: { line: 1, character: 2 }, end: { line: 1, character: 3 } }, text: 'c' }], 'utf-16'), '🎉a\n🎉c');
  assert.equal(applyChanges(text, [{ range: { start: { line: 1, character: 1 }, end: { line: 1, character: 2 } }, text: 'c' }], 'utf-32'), '🎉a\n🎉c');
  assert.equal(
    applyChanges(text, [{ text: 'xy' }, { range: { start: { line: 0, character: 1 }, end: { line: 0, character: 1 } }, text: '🎉' }], 'utf-32'),
    'x🎉y',
  );
});

test('completion, definition, hover and references on the example workspace (UTF-16 positions)', async (t) => {
  const { files } = await exampleCopy(t);
  const client = await startOn(t, [path.dirname(path.dirname(files.shopProfile))]);
  const capabilities = client.initializeResult.capabilities;
  assert.equal(capabilities.positionEncoding, 'utf-16');
  assert.deepEqual(capabilities.completionProvider.triggerCharacters, ['.', '$', ':']);
  const sourceDiagnostics = client.diagnostics(files.source, (list) => list.length > 0);
  client.open(files.source, SOURCE);

  await t.test('completion at several positions', async () => {
    const complete = (position) => client.request('textDocument/completion', { textDocument: { uri: uriOf(files.source) }, position });

    assert.equal(await complete({ line: 0, character: 5 }), null, 'nothing where no reference is being typed');

    const afterApp = await complete({ line: 2, character: 'const typed = app.'.length });
    // Every kind the product sees: element types and the folders of file resources.
    assert.deepEqual(labels(afterApp).sort(), ['color', 'profile', 'string']);

    const names = await complete({ line: 3, character: 'const named = app.string.'.length });
    // Four names, each once although several directories define them; base value as detail.
    assert.deepEqual(labels(names).sort(), ['app_name', 'cart_title', 'celebrate', 'greeting']);
    const greeting = names.items.find((i) => i.label === 'greeting');
    assert.equal(greeting.detail, 'Welcome');
    assert.equal(greeting.documentation.kind, 'markdown');
    for (const value of ['`zh_CN`: 欢迎光临', '`en_US`: Welcome, café lovers']) assert.ok(greeting.documentation.value.includes(value), greeting.documentation.value);
    assert.ok(!greeting.documentation.value.includes('Welcome\n'));

    const partial = await complete({ line: 4, character: 'const partial = app.string.gre'.length });
    const item = partial.items.find((i) => i.label === 'greeting');
    assert.deepEqual(item.textEdit, {
      range: { start: { line: 4, character: 'const partial = app.string.'.length }, end: { line: 4, character: 'const partial = app.string.gre'.length } },
      newText: 'greeting',
    });

    const colours = await complete(find(SOURCE, 'app.color.', 'app.color.'.length));
    assert.deepEqual(labels(colours).sort(), ['background', 'primary']);
    assert.equal(colours.items.find((i) => i.label === 'background').documentation.value, '`dark`: #000000');
    assert.equal(colours.items.find((i) => i.label === 'primary').documentation, undefined);

    // JSON files take the $ form and not the app. form.
    client.open(files.pages, PAGES);
    const json = (position) => client.request('textDocument/completion', { textDocument: { uri: uriOf(files.pages) }, position });
    const afterDollar = await json(find(PAGES, '$string:"', 1));
    assert.deepEqual(labels(afterDollar).sort(), ['color', 'profile', 'string']);
    const jsonNames = await json(find(PAGES, '$string:"', '$string:'.length));
    assert.deepEqual(labels(jsonNames).sort(), ['app_name', 'cart_title', 'celebrate', 'greeting']);
  });

  await t.test('definition: every directory that defines the name, base first, exact ranges', async () => {
    const at = find(SOURCE, 'app.string.greeting', 5);
    const locations = await client.request('textDocument/definition', { textDocument: { uri: uriOf(files.source) }, position: at });
    const where = locations.map((l) => l.uri);
    assert.equal(where[0], uriOf(files.baseStrings));
    assert.deepEqual(new Set(where.slice(1)), new Set([files.enStrings, files.zhStrings, files.baseStrings.replace('base', 'mcc460_mnc00')].map(uriOf)));
    for (const { uri, range } of locations) {
      const text = fs.readFileSync(fileURLToPath(uri), 'utf8');
      const line = text.split('\n')[range.start.line];
      assert.equal(range.start.line, range.end.line);
      assert.equal(line.slice(range.start.character, range.end.character), 'greeting', uri);
    }
    // The JSON form leads to the same places.
    const fromJson = await client.request('textDocument/definition', {
      textDocument: { uri: uriOf(files.pages) },
      position: find(PAGES, '$string:greeting', 3),
    });
    assert.deepEqual(fromJson, locations);
    // Off a reference: nothing.
    assert.equal(await client.request('textDocument/definition', client.at(files.source, 0, 2)), null);
  });

  await t.test('hover: the value of each directory as Markdown, over the reference', async () => {
    const at = find(SOURCE, 'app.string.greeting', 3);
    const hover = await client.request('textDocument/hover', { textDocument: { uri: uriOf(files.source) }, position: at });
    assert.equal(hover.contents.kind, 'markdown');
    const rows = hover.contents.value.split('\n').filter((l) => l.startsWith('| ') && !l.startsWith('| directory'));
    // Each row names its directory by its path in the workspace, so two base directories differ.
    const resources = 'shop/entry/src/main/resources';
    assert.deepEqual(rows[0], markdownPath(`| ${resources}/base | Welcome |`));
    assert.ok(rows.includes(markdownPath(`| ${resources}/zh\\_CN | 欢迎光临 |`)), hover.contents.value);
    assert.ok(rows.includes(markdownPath(`| ${resources}/en\\_US | Welcome, café lovers |`)), hover.contents.value);
    const start = find(SOURCE, 'app.string.greeting');
    assert.deepEqual(hover.range, { start, end: { line: start.line, character: start.character + 'app.string.greeting'.length } });
    const unknown = await client.request('textDocument/hover', { textDocument: { uri: uriOf(files.source) }, position: find(SOURCE, 'nowhere') });
    assert.match(unknown.contents.value, /No string entry named nowhere/);
  });

  await t.test('references: both forms in the whole workspace, from a reference and from the entry', async () => {
    const expected = [
      { uri: uriOf(files.source), text: SOURCE, needle: 'app.string.greeting' },
      { uri: uriOf(files.pages), text: PAGES, needle: '$string:greeting' },
    ].map(({ uri, text, needle }) => {
      const start = find(text, needle);
      return { uri, range: { start, end: { line: start.line, character: start.character + needle.length } } };
    });
    const fromReference = await client.request('textDocument/references', {
      ...client.at(files.source, find(SOURCE, 'app.string.greeting').line, find(SOURCE, 'app.string.greeting', 12).character),
      context: { includeDeclaration: false },
    });
    assert.deepEqual(fromReference, expected);
    const baseText = fs.readFileSync(files.baseStrings, 'utf8');
    const fromEntry = await client.request('textDocument/references', {
      textDocument: { uri: uriOf(files.baseStrings) },
      position: find(baseText, '"greeting"', 2),
      context: { includeDeclaration: true },
    });
    assert.deepEqual(fromEntry.slice(-2), expected);
    assert.equal(fromEntry[0].uri, uriOf(files.baseStrings));
    assert.equal(fromEntry.length, 4 + 2);
  });

  await t.test('diagnostics after an edit that breaks an element file, and after the edit that mends it', async () => {
    const text = fs.readFileSync(files.zhStrings, 'utf8');
    const opened = client.diagnostics(files.zhStrings);
    client.open(files.zhStrings, text);
    assert.deepEqual(await opened, []);

    const broken = client.diagnostics(files.zhStrings, (list) => list.length > 0);
    // Delete the comma between two entries on one line.
    const comma = find(text, '}, {', 1);
    client.change(files.zhStrings, [{ range: { start: comma, end: { line: comma.line, character: comma.character + 1 } }, text: '' }]);
    const found = await broken;
    const invalid = found.find((d) => d.code === 'invalid-element-file');
    assert.ok(invalid, JSON.stringify(found));
    assert.equal(invalid.severity, 1);
    assert.equal(invalid.source, 'tessaly');
    assert.equal(invalid.range.start.line, comma.line);

    const mended = client.diagnostics(files.zhStrings, (list) => !list.some((d) => d.code === 'invalid-element-file'));
    client.change(files.zhStrings, [{ range: { start: comma, end: comma }, text: ',' }]);
    assert.deepEqual(await mended, []);

    // An unknown name typed in the source file is an error at the reference; fixing it clears it.
    const unknown = await sourceDiagnostics;
    const nowhere = unknown.find((d) => d.code === 'unknown-reference' && d.message.includes('nowhere'));
    assert.equal(nowhere.severity, 1);
    const at = find(SOURCE, 'app.string.nowhere');
    assert.deepEqual(nowhere.range, { start: at, end: { line: at.line, character: at.character + 'app.string.nowhere'.length } });
    const cleared = client.diagnostics(files.source, (list) => !list.some((d) => d.message.includes('nowhere')));
    client.change(files.source, SOURCE.replace('app.string.nowhere', 'app.string.greeting'));
    await cleared;
  });

  assert.deepEqual(client.stderr, '');
  assert.deepEqual(client.errors, []);
});

test('UTF-32 positions when the client offers them: columns count code points', async (t) => {
  const { root, files } = await exampleCopy(t);
  const client = await startOn(t, [root], { encodings: ['utf-32', 'utf-16'] });
  assert.equal(client.initializeResult.capabilities.positionEncoding, 'utf-32');
  const utf32 = SOURCE.replace('app.string.nowhere', 'app.string.app_name');
  client.open(files.source, utf32);
  const start = inCodePoints(utf32, find(utf32, 'app.string.greeting'));
  // Each emoji counts once: "Text('", two emoji and "' + " are 12 code points (14 UTF-16 units).
  assert.deepEqual(start, { line: 1, character: 12 });
  const hover = await client.request('textDocument/hover', client.at(files.source, start.line, start.character + 12));
  assert.deepEqual(hover.range, { start, end: { line: 1, character: 12 + 'app.string.greeting'.length } });

  // Definition ranges in an element file whose values hold astral characters before a name.
  const astral = '{"string":[{"name":"🎉a","value":"🎉"},{"name":"greeting","value":"🎉🎉"}]}';
  fs.writeFileSync(files.zhStrings, astral);
  // Notifications and requests are handled in the order they arrive, so the request sees the new text.
  client.notify('workspace/didChangeWatchedFiles', { changes: [{ uri: uriOf(files.zhStrings), type: 2 }] });
  const locations = await client.request('textDocument/definition', client.at(files.source, start.line, start.character + 14));
  const zh = locations.find((l) => l.uri === uriOf(files.zhStrings));
  const column = [...astral.slice(0, astral.indexOf('"greeting"') + 1)].length;
  assert.deepEqual(zh.range, { start: { line: 0, character: column }, end: { line: 0, character: column + 8 } });

  // Incremental changes arrive in code points too: replace "greeting" (after two emoji) on line 1.
  client.change(files.source, [{ range: { start: { line: 1, character: 23 }, end: { line: 1, character: 31 } }, text: 'app_name' }]);
  const moved = await client.request('textDocument/hover', client.at(files.source, 1, 26));
  assert.deepEqual(moved.range, { start, end: { line: 1, character: 12 + 'app.string.app_name'.length } });
  assert.match(moved.contents.value, /app\.string\.app_name/);
});

test('workspace folders added and removed while running; files changed on disk', async (t) => {
  const { root: first, files } = await exampleCopy(t);
  const second = await makeTree({
    'build-profile.json5': "{ app: {}, modules: [{ name: 'm', srcPath: './m' }] }",
    'm/build-profile.json5': "{ targets: [{ name: 'default' }] }",
    'm/src/main/resources/base/element/string.json': '{"string":[{"name":"solo","value":"Solo"}],"color":[{"name":"tint","value":""}]}',
    'm/src/main/ets/Page.ets': 'Text(app.string.solo)\n',
  }, { prefix: 'tessaly-lsp-' });
  t.after(() => second.cleanup());
  const secondStrings = second.path('m/src/main/resources/base/element/string.json');
  const secondPage = second.path('m/src/main/ets/Page.ets');

  const client = await startOn(t, [first]);
  const emptyValue = (list) => list.some((d) => d.code === 'empty-value');
  const definitionOfSolo = () => client.request('textDocument/definition', client.at(secondPage, 0, 18));

  const appeared = client.diagnostics(secondStrings, emptyValue);
  client.notify('workspace/didChangeWorkspaceFolders', { event: { added: [{ uri: uriOf(second.root), name: 'second' }], removed: [] } });
  const [warning] = await appeared;
  assert.equal(warning.severity, 2);
  assert.equal((await definitionOfSolo())[0].uri, uriOf(secondStrings));

  const cleared = client.diagnostics(secondStrings, (list) => list.length === 0);
  client.notify('workspace/didChangeWorkspaceFolders', { event: { added: [], removed: [{ uri: uriOf(second.root), name: 'second' }] } });
  await cleared;
  assert.equal(await definitionOfSolo(), null);

  // A new entry written to disk is offered after the file-watch notification.
  const text = fs.readFileSync(files.baseStrings, 'utf8').replace('"string": [', '"string": [\n    { "name": "fresh", "value": "New" },');
  fs.writeFileSync(files.baseStrings, text);
  client.notify('workspace/didChangeWatchedFiles', { changes: [{ uri: uriOf(files.baseStrings), type: 2 }] });
  client.open(files.source, SOURCE);
  const names = await client.request('textDocument/completion', client.at(files.source, 3, 'const named = app.string.'.length));
  assert.equal(names.items.find((i) => i.label === 'fresh')?.detail, 'New');

  // A project's build profile that lists a module folder that does not exist: the project is read again.
  const profile = fs.readFileSync(files.shopProfile, 'utf8').replace("modules: [", "modules: [\n    { name: 'ghost', srcPath: './ghost' },");
  const ignored = client.diagnostics(files.shopProfile, (list) => list.some((d) => d.code === 'ignored-module'));
  fs.writeFileSync(files.shopProfile, profile);
  client.notify('workspace/didChangeWatchedFiles', { changes: [{ uri: uriOf(files.shopProfile), type: 2 }] });
  const [module] = await ignored;
  assert.equal(module.range.start.line, profile.split('\n').findIndex((l) => l.includes('ghost')));
  // The rest of the project is still there.
  assert.equal((await client.request('textDocument/definition', client.at(files.source, 1, 20)))[0].uri, uriOf(files.baseStrings));

  // A new element file is taken in when it is saved: the listing of its resource root is read again.
  const extra = path.join(path.dirname(files.zhStrings), 'extra.json');
  const extraText = '{"color":[{"name":"blank","value":""}]}';
  const saved = client.diagnostics(extra, (list) => list.some((d) => d.code === 'empty-value'));
  client.open(extra, extraText);
  fs.writeFileSync(extra, extraText);
  client.notify('textDocument/didSave', { textDocument: { uri: uriOf(extra) } });
  const blank = (await saved).find((d) => d.code === 'empty-value');
  assert.deepEqual(blank.range.start, find(extraText, '""'));

  // Registered for file watching, as the client allowed.
  assert.ok(client.registrations.some((r) => r.method === 'workspace/didChangeWatchedFiles'));
});

test('a changed build profile reads again only its module, or its project\'s module list', async (t) => {
  const PAGE = 'Text(app.string.one)\nconst x = app.string.\n';
  const tree = await makeTree({
    'build-profile.json5': "{ app: {}, modules: [{ name: 'a', srcPath: './a' }, { name: 'b', srcPath: './b' }] }",
    'a/build-profile.json5': "{ targets: [{ name: 'default' }] }",
    'a/src/main/resources/base/element/string.json': '{"string":[{"name":"one","value":"One"}]}',
    'a/other/base/element/string.json': '{"string":[{"name":"two","value":"Two"}]}',
    'a/src/main/ets/Page.ets': PAGE,
    'b/build-profile.json5': "{ targets: [{ name: 'default' }] }",
    'b/src/main/resources/base/element/string.json': '{"string":[{"name":"bee","value":"Bee"}]}',
    'b/src/main/ets/B.ets': 'Text(app.string.bee)\n',
    'c/build-profile.json5': "{ targets: [{ name: 'default' }] }",
    'c/src/main/resources/base/element/string.json': '{"string":[{"name":"sea","value":"Sea"}]}',
    'c/src/main/ets/C.ets': 'Text(app.string.sea)\n',
  }, { prefix: 'tessaly-lsp-' });
  t.after(() => tree.cleanup());
  const page = tree.path('a/src/main/ets/Page.ets');
  const client = await startOn(t, [tree.root]);
  client.open(page, PAGE);
  const names = async () =>
    (await client.request('textDocument/completion', client.at(page, 1, 'const x = app.string.'.length))).items.map((i) => i.label);
  const definition = (fsPath, line, character) => client.request('textDocument/definition', client.at(fsPath, line, character));
  assert.deepEqual(await names(), ['one']);

  // Module a's target takes its resources from another folder: only module a is read again.
  const readAgain = (l) => / read again/.test(l.message);
  const fromHere = client.logs.length;
  const unknown = client.diagnostics(page, (list) => list.some((d) => d.code === 'unknown-reference'));
  fs.writeFileSync(tree.path('a/build-profile.json5'), "{ targets: [{ name: 'default', resource: { directories: ['./other'] } }] }");
  client.notify('workspace/didChangeWatchedFiles', { changes: [{ uri: uriOf(tree.path('a/build-profile.json5')), type: 2 }] });
  const line = await client.logged(readAgain);
  assert.match(line.message, /a[/\\]build-profile\.json5 changed: module a read again \(1 products\)$/);
  assert.deepEqual(await names(), ['two']);
  assert.equal((await definition(page, 0, 18))?.length ?? 0, 0);
  assert.equal((await unknown).find((d) => d.code === 'unknown-reference').range.start.line, 0);
  assert.deepEqual(
    client.logs.slice(fromHere).filter(readAgain).map((l) => l.message),
    [line.message],
    'nothing but module a is read again',
  );
  // Module b is untouched and still answers.
  assert.equal((await definition(tree.path('b/src/main/ets/B.ets'), 0, 18))[0].uri, uriOf(tree.path('b/src/main/resources/base/element/string.json')));

  // The project's list gains module c and loses module b: c is read, b goes, a is kept as it is.
  fs.writeFileSync(tree.path('build-profile.json5'), "{ app: {}, modules: [{ name: 'a', srcPath: './a' }, { name: 'c', srcPath: './c' }] }");
  client.notify('workspace/didChangeWatchedFiles', { changes: [{ uri: uriOf(tree.path('build-profile.json5')), type: 2 }] });
  const projectLine = await client.logged(readAgain);
  assert.match(projectLine.message, /read again \(modules added: c; removed: b\)$/);
  assert.equal((await definition(tree.path('c/src/main/ets/C.ets'), 0, 18))[0].uri, uriOf(tree.path('c/src/main/resources/base/element/string.json')));
  assert.equal((await definition(tree.path('b/src/main/ets/B.ets'), 0, 18))?.length ?? 0, 0);
  assert.deepEqual(await names(), ['two']);

  // A module profile that no longer qualifies: the project is read again and reports the module ignored.
  const ignored = client.diagnostics(tree.path('build-profile.json5'), (list) => list.some((d) => d.code === 'ignored-module'));
  const fallback = client.logged(readAgain);
  fs.writeFileSync(tree.path('a/build-profile.json5'), '{ targets: [');
  client.notify('workspace/didChangeWatchedFiles', { changes: [{ uri: uriOf(tree.path('a/build-profile.json5')), type: 2 }] });
  assert.match((await ignored).find((d) => d.code === 'ignored-module').message, /module 'a'/);
  assert.match((await fallback).message, /changed: project read again$/);
  assert.equal((await definition(tree.path('c/src/main/ets/C.ets'), 0, 18))[0].uri, uriOf(tree.path('c/src/main/resources/base/element/string.json')));
});

test('broken, huge and vanished files, folders that cannot be read and cancelled requests leave the server running', async (t) => {
  const { root, files } = await exampleCopy(t);
  const client = await startOn(t, [root, path.join(root, 'no-such-folder')]);
  assert.ok(client.logs.some((l) => l.type === 2 && l.message.includes('no-such-folder')), 'a warning in the log');

  // Bytes that are not text, and then no file at all.
  fs.writeFileSync(files.enStrings, Buffer.from([0xff, 0xfe, 0x00, 0x7b]));
  client.notify('workspace/didChangeWatchedFiles', { changes: [{ uri: uriOf(files.enStrings), type: 2 }] });
  fs.rmSync(path.dirname(path.dirname(files.darkColors)), { recursive: true });
  client.notify('workspace/didChangeWatchedFiles', { changes: [{ uri: uriOf(files.darkColors), type: 3 }] });
  const colour = await client.request('textDocument/hover', client.at(files.source, 1, 'Text(\'🎉🎉\' + app.string.greeting); Text(app.co'.length));
  assert.ok(colour.contents.value.includes(markdownPath('/base | #0A59F7 |')), colour.contents.value);
  assert.ok(!colour.contents.value.includes(markdownPath('/dark |')), 'the removed directory is gone');

  // A huge element file opened with unsaved text: 200,000 entries, about 9 MB.
  const huge = `{"string":[${Array.from({ length: 200000 }, (_, i) => `{"name":"n${i}","value":"v${i}"}`).join(',')}]}`;
  client.open(files.zhStrings, huge);

  // A request cancelled while the worker reads that text is answered as cancelled at once.
  const source = new CancellationTokenSource();
  const pending = client.request('textDocument/hover', client.at(files.source, 1, 20), source.token);
  source.cancel();
  await assert.rejects(pending, (error) => error.code === -32800);

  client.open(files.source, SOURCE);
  const hover = await client.request('textDocument/hover', client.at(files.source, 1, 20));
  assert.ok(hover.contents.value.includes(markdownPath('/base | Welcome |')), hover.contents.value);
  const names = await client.request('textDocument/completion', client.at(files.source, 3, 'const named = app.string.'.length));
  assert.ok(names.items.length > 0);

  // Requests about files outside every folder, or with positions past the end, answer nothing.
  assert.equal(await client.request('textDocument/hover', { textDocument: { uri: 'file:///nowhere/x.ets' }, position: { line: 0, character: 0 } }), null);
  assert.equal(await client.request('textDocument/definition', client.at(files.source, 999, 999)), null);
  assert.equal(client.stderr, '');
  assert.deepEqual(client.errors, []);
  assert.equal(await client.stop(), 0);
});

test('a worker that fails is started again and the server keeps answering; one that keeps failing is left stopped', async (t) => {
  const { root, files } = await exampleCopy(t);
  // The server with a worker module of the test's own, which fails in the first `count` workers.
  const failing = (count) => ({ server: [fileURLToPath(new URL('./children/lsp_failing_server.mjs', import.meta.url)), String(count)] });
  const errors = (client, pattern) => client.logs.filter((l) => l.type === 1 && pattern.test(l.message));

  await t.test('one failure: the next worker reads the workspace and answers', async () => {
    const client = await startOn(t, [root], failing(1));
    assert.equal(errors(client, /^worker failed: .*worker 0 fails as the test asked/s).length, 1);
    assert.equal(errors(client, /^worker stopped \(exit code 1\); reading the workspace again$/).length, 1);
    client.open(files.source, SOURCE);
    const hover = await client.request('textDocument/hover', client.at(files.source, 1, 20));
    assert.ok(hover.contents.value.includes(markdownPath('/base | Welcome |')), hover.contents.value);
    assert.equal(client.stderr, '');
    assert.equal(await client.stop(), 0);
  });

  await t.test('every worker fails: three restarts, then none, and requests answer nothing', async () => {
    const client = await LspClient.start({ folders: [root], ...failing(99) });
    t.after(() => client.stop());
    const gaveUp = /^worker stopped \(exit code 1\) for the fourth time within a minute; not started again$/;
    for (let waited = 0; errors(client, gaveUp).length === 0; waited += 20) {
      assert.ok(waited < 60000, 'the server gives up within a minute');
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.equal(errors(client, /reading the workspace again$/).length, 3);
    assert.equal(errors(client, /^worker failed: /).length, 4);
    assert.ok(!client.logs.some((l) => /^index ready/.test(l.message)));
    client.open(files.source, SOURCE);
    assert.equal(await client.request('textDocument/hover', client.at(files.source, 1, 20)), null);
    assert.equal(await client.request('textDocument/completion', client.at(files.source, 3, 'const named = app.string.'.length)), null);
    assert.equal(client.stderr, '');
    assert.equal(await client.stop(), 0);
  });
});

test('tessaly lsp refuses other transports', async () => {
  const { spawnSync } = await import('node:child_process');
  const run = spawnSync(process.execPath, [fileURLToPath(new URL('../../bin/tessaly.mjs', import.meta.url)), 'lsp'], { encoding: 'utf8' });
  assert.equal(run.status, 2);
  assert.match(run.stderr, /--stdio/);
  assert.equal(run.stdout, '');
});
