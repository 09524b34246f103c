// The language server's features that change files or show many names: rename, quick fixes and the
// extraction of a literal, inline values, colours, document and workspace symbols, and links. Driven
// over JSON-RPC as an editor drives them, on a small project whose entry module depends on a library
// module and sees AppScope; the edits the server answers with are applied here and checked as text.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { applyChanges } from '../../lib/lsp/text.mjs';
import { formatColour, parseColour } from '../../lib/lsp/colours.mjs';
import { EXACT, PREFIX, SUBSEQUENCE, SUBSTRING, SymbolIndex } from '../../lib/lsp/symbols.mjs';
import { LspClient, markdownPath, uriOf } from './support/lsp_client.mjs';
import { systemPath } from './support/platform.mjs';
import { makeTree } from './support/workspace.mjs';

/** A relative path of this system written with "/", as the expected values are. */
const slashed = (relative) => relative.split(path.sep).join('/');

/** A pattern that matches `text` as it is. */
const literally = (text) => new RegExp(text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));

const INDEX = [
  "Text($r('app.string.shared_title'))",
  "Text($r('app.string.greeting')).fontColor($r('app.color.accent'))",
  "Image($r('app.media.app_icon'))",
  "Text('Sign in now')",
  'Text(sys.string.device_name)',
  "Text($r('app.string.nowhere'))",
  '',
].join('\n');

const TREE = {
  'app/build-profile.json5':
    "{ app: { products: [{ name: 'default' }] }, modules: [{ name: 'entry', srcPath: './entry' }, { name: 'common', srcPath: './common' }] }",
  'app/oh-package.json5': '{ "name": "app", "dependencies": {} }',
  'app/AppScope/app.json5': '{ "app": { "name": "com.example.shop", "label": "$string:app_name", "icon": "$media:app_icon" } }',
  'app/AppScope/resources/base/element/string.json': '{\n  "string": [\n    { "name": "app_name", "value": "Shop" }\n  ]\n}\n',
  'app/AppScope/resources/base/media/app_icon.png': 'png',
  'app/common/build-profile.json5': "{ apiType: 'stageMode' }",
  'app/common/oh-package.json5': '{ "name": "common", "dependencies": {} }',
  'app/common/src/main/module.json5': '{ "module": { "name": "common", "type": "library" } }',
  'app/common/src/main/ets/Card.ets': "Text($r('app.string.shared_title'))\n",
  'app/common/src/main/resources/base/element/string.json':
    '{\n  "string": [\n    { "name": "shared_title", "value": "A shared title that is long enough to be cut" }\n  ]\n}\n',
  'app/common/src/main/resources/zh_CN/element/string.json': '{\n  "string": [\n    { "name": "shared_title", "value": "共享标题" }\n  ]\n}\n',
  'app/common/src/main/resources/base/element/color.json':
    '{\n  "color": [\n    { "name": "accent", "value": "#FF0000" },\n    { "name": "veil", "value": "#80ff0000" },\n    { "name": "lime", "value": "#0f0" }\n  ]\n}\n',
  'app/entry/build-profile.json5': "{ apiType: 'stageMode', targets: [{ name: 'default' }] }",
  'app/entry/oh-package.json5': '{ "name": "entry", "dependencies": { "common": "file:../common" } }',
  'app/entry/src/main/module.json5': '{ "module": { "name": "entry", "label": "$string:shared_title" } }',
  'app/entry/src/main/ets/Index.ets': INDEX,
  'app/entry/src/main/resources/base/media/inkwell.png': 'png',
  'app/entry/src/main/ets/Plain.ets': "Text('Sign in now')\n",
  'app/entry/src/main/resources/base/element/string.json':
    '{\n  "string": [\n    { "name": "greeting", "value": "Hello" },\n    { "name": "sign_in_now", "value": "Sign in now" },\n    { "name": "bye", "value": "Bye" }\n  ]\n}\n',
  'app/entry/src/main/resources/base/element/color.json': '{\n  "color": [\n    { "name": "link", "value": "$color:accent" }\n  ]\n}\n',
  'app/entry/src/main/resources/fr/element/string.json': '{\n  "string": [\n    { "name": "greeting", "value": "Bonjour" },\n    { "name": "sign_in_now", "value": "" }\n  ]\n}\n',
};

const EDITING = { workspaceEdit: { documentChanges: true, resourceOperations: ['create', 'rename'] }, applyEdit: true };

async function setUp(t, { workspace = EDITING, initialize = {} } = {}) {
  const tree = await makeTree(TREE, { prefix: 'tessaly-editing-' });
  t.after(() => tree.cleanup());
  const client = await LspClient.start({
    folders: [tree.path('app')],
    capabilities: { workspace: { workspaceFolders: true, didChangeWatchedFiles: { dynamicRegistration: true }, ...workspace } },
    initialize,
  });
  t.after(() => client.stop());
  await client.loggedEver((l) => /^index ready/.test(l.message));
  const at = (relative) => tree.path(`app/${relative}`);
  return { tree, client, at };
}

/** Line and character of the first `needle` (plus `offset`) in a file's text. */
function place(text, needle, offset = 0) {
  const index = text.indexOf(needle);
  assert.ok(index >= 0, `${needle} not in the text`);
  const before = text.slice(0, index + offset).split('\n');
  return { line: before.length - 1, character: before.at(-1).length };
}

/** Applies a workspace edit to the files on disk, as an editor does, and tells the server what changed. */
function applyEdit(edit, client = null) {
  const changed = [
    ...(edit.documentChanges ?? []).flatMap((c) => (c.kind === 'rename' ? [c.oldUri, c.newUri] : [c.uri ?? c.textDocument.uri])),
    ...Object.keys(edit.changes ?? {}),
  ];
  writeEdit(edit);
  client?.notify('workspace/didChangeWatchedFiles', { changes: [...new Set(changed)].map((uri) => ({ uri, type: 2 })) });
}

function writeEdit(edit) {
  for (const change of edit.documentChanges ?? []) {
    if (change.kind === 'create') fs.writeFileSync(new URL(change.uri), '', { flag: 'wx' });
    else if (change.kind === 'rename') fs.renameSync(new URL(change.oldUri), new URL(change.newUri));
    else {
      const file = new URL(change.textDocument.uri);
      // The edits of one document are given for its text before any of them.
      const ordered = [...change.edits].sort((a, b) => b.range.start.line - a.range.start.line || b.range.start.character - a.range.start.character);
      fs.writeFileSync(file, applyChanges(fs.readFileSync(file, 'utf8'), ordered.map((e) => ({ range: e.range, text: e.newText })), 'utf-16'));
    }
  }
  for (const [uri, edits] of Object.entries(edit.changes ?? {})) {
    const ordered = [...edits].sort((a, b) => b.range.start.line - a.range.start.line || b.range.start.character - a.range.start.character);
    fs.writeFileSync(new URL(uri), applyChanges(fs.readFileSync(new URL(uri), 'utf8'), ordered.map((e) => ({ range: e.range, text: e.newText })), 'utf-16'));
  }
}

/** The diagnostics of a file once they match: those published already, or the next publication. */
function published(client, fsPath, test) {
  const known = client.published.get(uriOf(fsPath));
  return known && test(known) ? known : client.diagnostics(fsPath, test);
}

const refusal = async (promise) => {
  try {
    await promise;
  } catch (error) {
    return { code: error.code, message: error.message };
  }
  assert.fail('the request was not refused');
};

test('rename an entry from a reference and from its definition: every directory, product and reference that sees it', async (t) => {
  const { client, at } = await setUp(t);
  const index = at('entry/src/main/ets/Index.ets');
  const position = place(INDEX, 'shared_title', 3);
  const request = { textDocument: { uri: uriOf(index) }, position };
  const prepared = await client.request('textDocument/prepareRename', request);
  assert.deepEqual(prepared, { range: { start: place(INDEX, 'shared_title'), end: place(INDEX, 'shared_title', 12) }, placeholder: 'shared_title' });

  await t.test('refusals say why', async () => {
    // [new name, what the message says]
    const cases = [
      ['greeting', literally(`string 'greeting' exists already (in ${systemPath('entry/src/main/resources/base')})`)],
      ['two words', /'two words' is not a valid name/],
      ['', /'' is not a valid name/],
    ];
    for (const [newName, message] of cases) {
      const refused = await refusal(client.request('textDocument/rename', { ...request, newName }));
      assert.equal(refused.code, -32803, newName);
      assert.match(refused.message, message, newName);
    }
    const system = await refusal(client.request('textDocument/prepareRename', { textDocument: { uri: uriOf(index) }, position: place(INDEX, 'device_name') }));
    assert.match(system.message, /sys\.string\.device_name is a system resource/);
    const unknown = await refusal(client.request('textDocument/prepareRename', { textDocument: { uri: uriOf(index) }, position: place(INDEX, 'nowhere') }));
    assert.match(unknown.message, /no string entry named 'nowhere'/);
    assert.equal(await client.request('textDocument/prepareRename', { textDocument: { uri: uriOf(index) }, position: { line: 3, character: 1 } }), null);
  });

  const edit = await client.request('textDocument/rename', { ...request, newName: 'card_title' });
  const touched = edit.documentChanges.map((c) => slashed(path.relative(at(''), fileURLToPath(c.textDocument.uri)))).sort();
  assert.deepEqual(touched, [
    'common/src/main/ets/Card.ets',
    'common/src/main/resources/base/element/string.json',
    'common/src/main/resources/zh_CN/element/string.json',
    'entry/src/main/ets/Index.ets',
    'entry/src/main/module.json5',
  ]);
  const before = new Map(Object.keys(TREE).map((relative) => [relative, TREE[relative]]));
  applyEdit(edit, client);
  for (const [relative, text] of before) {
    const now = fs.readFileSync(at(relative.slice(4)), 'utf8');
    // Every file is as it was with the one name replaced, and no other change.
    assert.equal(now, text.replaceAll('shared_title', 'card_title'), relative);
  }

  // From the definition in a translation, back to the old name (the editor sends the change of the file).
  const zh = at('common/src/main/resources/zh_CN/element/string.json');
  const zhText = fs.readFileSync(zh, 'utf8');
  client.open(zh, zhText);
  const back = await client.request('textDocument/rename', { textDocument: { uri: uriOf(zh) }, position: place(zhText, 'card_title', 2), newName: 'shared_title' });
  const zhEdit = back.documentChanges.find((c) => c.textDocument.uri === uriOf(zh));
  assert.equal(zhEdit.textDocument.version, 1, 'an open document is edited at its version');
  assert.equal(back.documentChanges.length, 5);
});

test('rename a file resource: its files, or a refusal when the editor cannot rename files', async (t) => {
  await t.test('with resource operations', async (t) => {
    const { client, at } = await setUp(t);
    const index = at('entry/src/main/ets/Index.ets');
    const edit = await client.request('textDocument/rename', { textDocument: { uri: uriOf(index) }, position: place(INDEX, 'app_icon', 1), newName: 'shop_icon' });
    const renames = edit.documentChanges.filter((c) => c.kind === 'rename');
    assert.deepEqual(renames.map((r) => [fileURLToPath(r.oldUri), fileURLToPath(r.newUri)]), [
      [at('AppScope/resources/base/media/app_icon.png'), at('AppScope/resources/base/media/shop_icon.png')],
    ]);
    const texts = edit.documentChanges.filter((c) => !c.kind).map((c) => fileURLToPath(c.textDocument.uri)).sort();
    assert.deepEqual(texts, [at('AppScope/app.json5'), at('entry/src/main/ets/Index.ets')]);
  });
  await t.test('without', async (t) => {
    const { client, at } = await setUp(t, { workspace: { workspaceEdit: { documentChanges: true } } });
    const index = at('entry/src/main/ets/Index.ets');
    const refused = await refusal(
      client.request('textDocument/rename', { textDocument: { uri: uriOf(index) }, position: place(INDEX, 'app_icon', 1), newName: 'shop_icon' }),
    );
    assert.match(refused.message, /renames its files, which this editor cannot do/);
    // An entry is renamed all the same, as a map of edits when the editor takes no document changes.
    const { client: plain, at: plainAt } = await setUp(t, { workspace: {} });
    const plainIndex = plainAt('entry/src/main/ets/Index.ets');
    const edit = await plain.request('textDocument/rename', { textDocument: { uri: uriOf(plainIndex) }, position: place(INDEX, 'greeting', 1), newName: 'hello' });
    assert.deepEqual(Object.keys(edit.changes).length, 3);
  });
});

test('quick fixes attached to their diagnostics, and a literal extracted into a string entry', async (t) => {
  const { client, at } = await setUp(t);
  const fr = at('entry/src/main/resources/fr/element/string.json');
  const frText = TREE['app/entry/src/main/resources/fr/element/string.json'];
  const diagnostics = await published(client, fr, (list) => list.some((d) => d.code === 'empty-value'));
  const actions = await client.request('textDocument/codeAction', {
    textDocument: { uri: uriOf(fr) },
    range: { start: { line: 0, character: 0 }, end: { line: 9, character: 0 } },
    context: { diagnostics },
  });
  const titles = actions.map((a) => [a.title, a.kind, a.diagnostics?.[0]?.code, a.isPreferred === true]);
  assert.deepEqual(titles, [
    ["Fill string 'sign_in_now' with the base text", 'quickfix', 'empty-value', true],
  ]);
  const fillEdit = actions[0].edit.documentChanges[0];
  assert.deepEqual(fillEdit.edits, [{ range: { start: place(frText, '""'), end: place(frText, '""', 2) }, newText: '"Sign in now"' }]);
  const lines = actions.filter((a) => a.diagnostics).map((a) => a.diagnostics[0].range.start.line);
  assert.ok(lines.every((line) => diagnostics.some((d) => d.range.start.line === line)), 'each fix names its diagnostic as published');

  // The base file: bye has no French translation.
  const base = at('entry/src/main/resources/base/element/string.json');
  await published(client, base, (list) => list.some((d) => d.code === 'missing-translation'));
  const baseText = TREE['app/entry/src/main/resources/base/element/string.json'];
  const [add] = await client.request('textDocument/codeAction', {
    textDocument: { uri: uriOf(base) },
    range: { start: place(baseText, 'bye'), end: place(baseText, 'bye') },
    context: { diagnostics: [], only: ['quickfix'] },
  });
  assert.equal(add.title, "Add string 'bye' to fr with the base text");
  applyEdit(add.edit);
  assert.equal(fs.readFileSync(fr, 'utf8'), frText.replace('"value": "" }', '"value": "" },\n    { "name": "bye", "value": "Bye" }'));

  await t.test('extraction', async () => {
    // [file, its text, the literal, the reference it becomes]
    const cases = [
      ['entry/src/main/ets/Index.ets', INDEX, 'Sign in', "$r('app.string.sign_in_now_2')"],
      ['entry/src/main/ets/Plain.ets', TREE['app/entry/src/main/ets/Plain.ets'], 'Sign in', "'app.string.sign_in_now_2'"],
    ];
    for (const [relative, text, literal, reference] of cases) {
      const file = at(relative);
      const extracted = await client.request('textDocument/codeAction', {
        textDocument: { uri: uriOf(file) },
        range: { start: place(text, literal, 2), end: place(text, literal, 2) },
        context: { diagnostics: [], only: ['refactor.extract'] },
      });
      assert.equal(extracted.length, 1, relative);
      assert.equal(extracted[0].kind, 'refactor.extract');
      assert.equal(extracted[0].title, "Extract to string entry 'sign_in_now_2'");
      const [code, strings] = extracted[0].edit.documentChanges;
      assert.deepEqual(code.edits, [{ range: { start: place(text, `'${literal}`), end: place(text, "now'", 4) }, newText: reference }], relative);
      assert.equal(fileURLToPath(strings.textDocument.uri), base);
      assert.equal(strings.edits[0].newText, ',\n    { "name": "sign_in_now_2", "value": "Sign in now" }');
    }
  });
});

test('inline values: base values cut short, file names, the chosen language, refreshed after a change', async (t) => {
  const range = { start: { line: 0, character: 0 }, end: { line: 99, character: 0 } };
  const labelsOf = (hints) => hints.map((h) => [h.position.line, h.label]);
  const expectBase = [
    [0, 'A shared title that is long eno…'],
    [1, 'Hello'],
    [1, '#FF0000'],
    [2, 'app_icon.png'],
  ];
  await t.test('base, then a language from the configuration', async (t) => {
    const { client, at } = await setUp(t, { workspace: { ...EDITING, configuration: true, inlayHint: { refreshSupport: true } } });
    let language = null;
    let refreshed = 0;
    client.connection.onRequest('workspace/configuration', () => [{ inlayLanguage: language }]);
    client.connection.onRequest('workspace/inlayHint/refresh', () => {
      refreshed++;
      return null;
    });
    const index = at('entry/src/main/ets/Index.ets');
    const hints = await client.request('textDocument/inlayHint', { textDocument: { uri: uriOf(index) }, range });
    assert.deepEqual(labelsOf(hints), expectBase);
    assert.deepEqual(hints[1].position, place(INDEX, "greeting')", 'greeting'.length));
    language = 'zh';
    client.notify('workspace/didChangeConfiguration', { settings: null });
    for (let i = 0; i < 100 && refreshed === 0; i++) await new Promise((resolve) => setTimeout(resolve, 50));
    assert.ok(refreshed > 0, 'the client was asked to refresh');
    assert.deepEqual(labelsOf(await client.request('textDocument/inlayHint', { textDocument: { uri: uriOf(index) }, range }))[0], [0, '共享标题']);
    // An element file changed in the editor: the client is asked again, and the value is the new one.
    const before = refreshed;
    const strings = at('entry/src/main/resources/base/element/string.json');
    client.open(strings, TREE['app/entry/src/main/resources/base/element/string.json'].replace('Hello', 'Hi there'));
    for (let i = 0; i < 100 && refreshed === before; i++) await new Promise((resolve) => setTimeout(resolve, 50));
    assert.ok(refreshed > before);
    assert.deepEqual(labelsOf(await client.request('textDocument/inlayHint', { textDocument: { uri: uriOf(index) }, range }))[1], [1, 'Hi there']);
  });
  await t.test('a language from the initialization options; a range holds its own hints only', async (t) => {
    const { client, at } = await setUp(t, { initialize: { initializationOptions: { tessaly: { inlayLanguage: 'fr' } } } });
    const index = at('entry/src/main/ets/Index.ets');
    const hints = await client.request('textDocument/inlayHint', { textDocument: { uri: uriOf(index) }, range });
    assert.deepEqual(labelsOf(hints)[1], [1, 'Bonjour']);
    const one = await client.request('textDocument/inlayHint', { textDocument: { uri: uriOf(index) }, range: { start: { line: 2, character: 0 }, end: { line: 2, character: 40 } } });
    assert.deepEqual(labelsOf(one), [[2, 'app_icon.png']]);
  });
});

test('colours: swatches in element files and code, a chosen colour written in the entry notation', async (t) => {
  const { client, at } = await setUp(t);
  const colours = at('common/src/main/resources/base/element/color.json');
  const text = TREE['app/common/src/main/resources/base/element/color.json'];
  const found = await client.request('textDocument/documentColor', { textDocument: { uri: uriOf(colours) } });
  assert.deepEqual(
    found.map((c) => [c.range.start, c.color]),
    [
      [place(text, 'FF0000'), { red: 1, green: 0, blue: 0, alpha: 1 }],
      [place(text, '80ff'), { red: 1, green: 0, blue: 0, alpha: 128 / 255 }],
      [place(text, '0f0'), { red: 0, green: 1, blue: 0, alpha: 1 }],
    ].map(([start, color]) => [{ line: start.line, character: start.character - 1 }, color]),
  );
  // [colour entry, chosen colour, the value written]
  const cases = [
    [0, { red: 0, green: 0, blue: 1, alpha: 1 }, '#0000FF'],
    [0, { red: 0, green: 0, blue: 1, alpha: 0.5 }, '#800000FF'],
    [1, { red: 0, green: 1, blue: 0, alpha: 1 }, '#ff00ff00'],
    [2, { red: 1, green: 1, blue: 1, alpha: 1 }, '#fff'],
    [2, { red: 0.5, green: 1, blue: 1, alpha: 1 }, '#80ffff'],
  ];
  for (const [k, color, label] of cases) {
    const [presentation] = await client.request('textDocument/colorPresentation', { textDocument: { uri: uriOf(colours) }, color, range: found[k].range });
    assert.deepEqual(presentation, { label, textEdit: { range: found[k].range, newText: label } });
  }
  // In code: the referenced entry's colour (through a reference to another entry, too); a new colour
  // edits the entry in its own file.
  const index = at('entry/src/main/ets/Index.ets');
  const inCode = await client.request('textDocument/documentColor', { textDocument: { uri: uriOf(index) } });
  assert.deepEqual(inCode.map((c) => [c.range.start, c.color.red]), [[place(INDEX, 'app.color.accent'), 1]]);
  let applied = null;
  client.connection.onRequest('workspace/applyEdit', (params) => {
    applied = params.edit;
    return { applied: true };
  });
  const [presentation] = await client.request('textDocument/colorPresentation', { textDocument: { uri: uriOf(index) }, color: { red: 0, green: 0, blue: 1, alpha: 1 }, range: inCode[0].range });
  assert.deepEqual(presentation, { label: '#0000FF' });
  for (let i = 0; i < 100 && applied === null; i++) await new Promise((resolve) => setTimeout(resolve, 50));
  assert.deepEqual(applied.documentChanges[0].edits, [{ range: found[0].range, newText: '#0000FF' }]);
  assert.equal(applied.documentChanges[0].textDocument.uri, uriOf(colours));
});

test('document symbols, workspace symbols ranked, links to files', async (t) => {
  const { client, at } = await setUp(t);
  const strings = at('entry/src/main/resources/base/element/string.json');
  const text = TREE['app/entry/src/main/resources/base/element/string.json'];
  const symbols = await client.request('textDocument/documentSymbol', { textDocument: { uri: uriOf(strings) } });
  assert.equal(symbols.length, 1);
  assert.equal(symbols[0].name, 'string');
  assert.deepEqual(symbols[0].children.map((c) => [c.name, c.detail, c.selectionRange.start]), [
    ['greeting', 'Hello', place(text, 'greeting')],
    ['sign_in_now', 'Sign in now', place(text, 'sign_in_now')],
    ['bye', 'Bye', place(text, 'bye')],
  ]);

  // [query, the names found, in order]
  const cases = [
    ['link', ['link']],
    ['gr', ['greeting', 'greeting']],
    // A prefix, then substrings, then subsequences, each in name order.
    ['in', ['inkwell', 'greeting', 'greeting', 'link', 'sign_in_now', 'sign_in_now', 'app_icon']],
    ['title', ['shared_title', 'shared_title']],
    ['shti', ['shared_title', 'shared_title']],
    ['app', ['app_icon', 'app_name']],
    ['zzz', []],
  ];
  for (const [query, names] of cases) {
    const found = await client.request('workspace/symbol', { query });
    assert.deepEqual(found.map((s) => s.name), names, query);
  }
  const [title] = await client.request('workspace/symbol', { query: 'shared_title' });
  assert.equal(title.containerName, `string · ${systemPath('common/src/main/resources/base')}`);
  assert.equal(fileURLToPath(title.location.uri), at('common/src/main/resources/base/element/string.json'));

  const index = at('entry/src/main/ets/Index.ets');
  const links = await client.request('textDocument/documentLink', { textDocument: { uri: uriOf(index) } });
  assert.deepEqual(links.map((l) => [l.range.start, fileURLToPath(l.target)]), [
    [place(INDEX, 'app.media.app_icon'), at('AppScope/resources/base/media/app_icon.png')],
  ]);
});

test('symbol ranking: exact, prefix, substring, subsequence, letter case ignored, bounded', () => {
  const names = ['Tab', 'table_title', 'stable', 'tally_bar', 'tab_a', 'tab_b', 'other'];
  const directory = { kind: 'base', fsPath: '/r/base', name: 'base' };
  const file = { fsPath: '/r/base/element/string.json', entries: names.map((name) => ({ type: 'string', name })) };
  directory.elementFiles = [file];
  directory.files = [{ type: 'media', name: 'tab_icon', fsPath: '/r/base/media/tab_icon.png' }];
  const index = new SymbolIndex({ generation: 0, model: { resourceRoots: new Map([['/r', { directories: [directory] }]]) } });
  const search = (query, limit = 100) => index.search(query, limit).map((hit) => [hit.name, hit.rank]);
  assert.deepEqual(search('tab'), [
    ['Tab', EXACT],
    ['tab_a', PREFIX],
    ['tab_b', PREFIX],
    ['tab_icon', PREFIX],
    ['table_title', PREFIX],
    ['stable', SUBSTRING],
    ['tally_bar', SUBSEQUENCE],
  ]);
  assert.deepEqual(search('TAB', 3), [['Tab', EXACT], ['tab_a', PREFIX], ['tab_b', PREFIX]]);
  assert.deepEqual(search('tbl'), [['table_title', SUBSEQUENCE], ['stable', SUBSEQUENCE]].sort((a, b) => (a[0] < b[0] ? -1 : 1)));
  assert.deepEqual(search('xyz'), []);
  assert.equal(search('').length, names.length + 1);
});

test('colour values read and written in their notation', () => {
  // [value, channels read (alpha, red, green, blue as 0-255)]
  const read = [
    ['#f00', [255, 255, 0, 0]],
    ['#8f00', [136, 255, 0, 0]],
    ['#00FF00', [255, 0, 255, 0]],
    ['#80000000', [128, 0, 0, 0]],
    ['red', null],
    ['#12345', null],
  ];
  for (const [value, channels] of read) {
    const colour = parseColour(value);
    assert.deepEqual(colour && [colour.alpha, colour.red, colour.green, colour.blue].map((c) => Math.round(c * 255)), channels, value);
  }
  // [like, chosen (alpha, red, green, blue as 0-255), written]
  const written = [
    ['#f00', [255, 0, 255, 0], '#0f0'],
    ['#f00', [255, 1, 255, 0], '#01ff00'],
    ['#f00', [136, 0, 255, 0], '#80f0'],
    ['#8f00', [255, 0, 0, 255], '#f00f'],
    ['#FF0000', [255, 18, 52, 86], '#123456'],
    ['#FF0000', [128, 255, 255, 255], '#80FFFFFF'],
    ['#ff000000', [255, 171, 205, 239], '#ffabcdef'],
    ['#000000', [255, 171, 205, 239], '#ABCDEF'],
  ];
  for (const [like, [alpha, red, green, blue], expected] of written) {
    assert.equal(formatColour({ alpha: alpha / 255, red: red / 255, green: green / 255, blue: blue / 255 }, like), expected, `${like} ${expected}`);
  }
});

test('what a product sees, in the answers: names of dependencies and AppScope, every kind, values as they read', async (t) => {
  const { client, at, tree } = await setUp(t);
  await tree.add({ 'app/common/src/main/resources/fr/element/string.json': '{"string":[{"name":"shared_title","value":"Caf\\u00e9 partag\\u00e9"}]}' });
  client.notify('workspace/didChangeWatchedFiles', { changes: [{ uri: uriOf(at('common/src/main/resources/fr/element/string.json')), type: 1 }] });
  const index = at('entry/src/main/ets/Index.ets');
  client.open(index, INDEX);
  const ask = (method, needle, offset) => client.request(method, client.at(index, place(INDEX, needle).line, place(INDEX, needle, offset).character));
  // Definitions in the dependency's files and in AppScope's (a file resource opens the file).
  const shared = await ask('textDocument/definition', 'app.string.shared_title', 12);
  assert.deepEqual(shared.map((d) => slashed(path.relative(tree.path('app'), fileURLToPath(d.uri)))).sort(), [
    'common/src/main/resources/base/element/string.json',
    'common/src/main/resources/fr/element/string.json',
    'common/src/main/resources/zh_CN/element/string.json',
  ]);
  const icon = await ask('textDocument/definition', 'app.media.app_icon', 12);
  assert.deepEqual(icon.map((d) => slashed(path.relative(tree.path('app'), fileURLToPath(d.uri)))), ['AppScope/resources/base/media/app_icon.png']);
  // Hover: each directory by its path, the value with its escapes read.
  const hover = await ask('textDocument/hover', 'app.string.shared_title', 12);
  assert.ok(hover.contents.value.includes(markdownPath('| common/src/main/resources/fr | Café partagé |')), hover.contents.value);
  // Completion after app.: element types and file folders of every root the product sees.
  const typed = 'Text($r(\'app.';
  client.change(index, [{ range: { start: { line: 6, character: 0 }, end: { line: 6, character: 0 } }, text: typed }]);
  const types = await client.request('textDocument/completion', client.at(index, 6, typed.length));
  assert.deepEqual(types.items.map((i) => i.label).sort(), ['color', 'media', 'string']);
});
