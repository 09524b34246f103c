// `tessaly lsp --stdio` driven by clients that differ from the common one: clients that send malformed
// folder entries, URIs and changes, clients that watch no files, and editors that open a folder inside
// a project. Everything goes through the real server process.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { LspClient, nestedWatchUnseen, uriOf } from './support/lsp_client.mjs';
import { windows } from './support/platform.mjs';
import { makeTree } from './support/workspace.mjs';

const MODULE_PROFILE = "{ targets: [{ name: 'default' }] }";

/** The files of a project `name` with one module `entry` that defines and uses the string `entry`. */
function project(name, entry = 'one') {
  return {
    [`${name}/build-profile.json5`]: "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }] }",
    [`${name}/entry/build-profile.json5`]: MODULE_PROFILE,
    [`${name}/entry/src/main/resources/base/element/string.json`]: `{"string":[{"name":"${entry}","value":"V"}]}`,
    [`${name}/entry/src/main/ets/Page.ets`]: `Text(app.string.${entry})\nconst x = app.string.\n`,
  };
}

const page = (tree, name) => tree.path(`${name}/entry/src/main/ets/Page.ets`);
const strings = (tree, name) => tree.path(`${name}/entry/src/main/resources/base/element/string.json`);

/** Where the reference on the first line of a project's page leads (URIs), or null. */
async function definitionIn(client, tree, name) {
  const locations = await client.request('textDocument/definition', client.at(page(tree, name), 0, 18));
  return locations?.map((l) => l.uri) ?? null;
}

/** The folders the server read, from its log: `[path, projects]` in order (absolute paths: "/..." or "C:\\..."). */
const foldersRead = (client) =>
  client.logs
    .map((l) => /^((?:\/|[A-Za-z]:\\|\\\\).*): (\d+) projects, /.exec(l.message))
    .filter(Boolean)
    .map(([, fsPath, count]) => [fsPath, Number(count)]);
const errorsLogged = (client) => client.logs.filter((l) => l.type === 1).map((l) => l.message);
const skipped = (client, from = 0) => client.logs.slice(from).filter((l) => / skipped: /.test(l.message)).map((l) => l.message);

async function started(t, options) {
  const client = await LspClient.start(options);
  t.after(() => client.stop());
  await client.loggedEver((l) => /^index ready/.test(l.message));
  return client;
}

/** Resolves once `test` holds, asking again after each short pause; fails after 20 s. */
async function eventually(what, test) {
  for (let waited = 0; !(await test()); waited += 50) {
    assert.ok(waited < 20000, `${what} within 20 s`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('workspace folder changes with malformed entries: those are skipped and logged, the valid ones applied', async (t) => {
  const tree = await makeTree(
    Object.assign({}, ...['p0', 'p1', 'p2', 'p3', 'p4', 'p5'].map((name) => project(name, `s_${name}`))),
    { prefix: 'tessaly-lsp-' },
  );
  t.after(() => tree.cleanup());
  const client = await started(t, { folders: [tree.path('p0')] });
  const entry = (name) => ({ uri: uriOf(tree.path(name)), name });

  // [what the event holds besides one valid added folder, entries skipped]
  const cases = [
    // What an older editor sends with every folder it adds.
    [{ removed: [{}] }, 1],
    [{ removed: [null, 7, 'file:///p0', []] }, 4],
    [{ removed: [{ uri: 42 }, { uri: null }, { name: 'no uri' }, { uri: { path: '/p0' } }] }, 4],
    // Text that is no local file URI; "" and text that does not parse would otherwise denote "/". On
    // Windows file://host/share is a folder path, the share \\host\share.
    [{ added: [{ uri: '' }, { uri: 'not a uri' }], removed: [{ uri: 'untitled:Untitled-1' }, { uri: 'https://host/p0' }, { uri: 'file://host/share' }] }, windows ? 4 : 5],
    [{ added: [{}, { uri: [] }], removed: 'not a list' }, 3],
  ];
  for (const [index, [event, count]] of cases.entries()) {
    const name = `p${index + 1}`;
    const from = client.logs.length;
    const read = client.logged((l) => l.message.startsWith(`${tree.path(name)}: 1 projects`));
    client.notify('workspace/didChangeWorkspaceFolders', { event: { removed: [], ...event, added: [...(event.added ?? []), entry(name)] } });
    await read;
    assert.deepEqual(await definitionIn(client, tree, name), [uriOf(strings(tree, name))], JSON.stringify(event));
    assert.equal(skipped(client, from).length, count, skipped(client, from).join('\n'));
  }
  // A valid removal beside malformed entries is applied; an event without lists changes nothing.
  client.notify('workspace/didChangeWorkspaceFolders', { event: { added: [{}], removed: [{}, entry('p0'), { uri: 5 }] } });
  client.notify('workspace/didChangeWorkspaceFolders', {});
  client.notify('workspace/didChangeWorkspaceFolders', { event: null });
  client.notify('workspace/didChangeWorkspaceFolders');
  assert.equal(await definitionIn(client, tree, 'p0'), null);
  assert.deepEqual(await definitionIn(client, tree, 'p5'), [uriOf(strings(tree, 'p5'))]);

  assert.deepEqual(
    foldersRead(client).map(([fsPath]) => fsPath),
    ['p0', 'p1', 'p2', 'p3', 'p4', 'p5'].map((name) => tree.path(name)),
    'no other folder (the root above all) was read',
  );
  assert.match(skipped(client)[0], /^workspace folder removed \{\} skipped: /);
  assert.deepEqual(errorsLogged(client), []);
  assert.equal(client.stderr, '');
  assert.equal(await client.stop(), 0);
});

test('initialize with malformed folders: the usable ones, else the root URI, else the root path', async (t) => {
  const tree = await makeTree(project('p', 'here'), { prefix: 'tessaly-lsp-' });
  t.after(() => tree.cleanup());
  const p = tree.path('p');
  // The drive letter in lower case, as some editors write it ("file:///c%3A/...", "c:\\...").
  const lowerDrive = (text) => text.replace(/^(file:\/\/\/)?([A-Z]):/, (_, scheme, drive) => (scheme ? `${scheme}${drive.toLowerCase()}%3A` : `${drive.toLowerCase()}:`));
  const drives = !windows && 'drive letters are Windows paths';
  // [case, initialize parameters, the folder read or null, values skipped, skip reason]
  const cases = [
    ['malformed entries beside a valid one', { workspaceFolders: [{}, null, { uri: 7 }, { uri: 'https://host/ws' }, { uri: uriOf(p), name: 'p' }], rootUri: null }, p, 4],
    ['no usable entry: the root URI', { workspaceFolders: [{}, { uri: '' }], rootUri: uriOf(p) }, p, 2],
    ['a root URI that is no text: the root path', { workspaceFolders: null, rootUri: 42, rootPath: p }, p, 1],
    ['a root path with a trailing separator', { workspaceFolders: 'not a list', rootUri: 'untitled:x', rootPath: `${p}/` }, p, 2],
    ['nothing usable', { workspaceFolders: [{ uri: 'not a uri' }], rootUri: { uri: uriOf(p) }, rootPath: 'relative/path' }, null, 3],
    // The documents below name the drive in upper case: they are found in the folder all the same.
    ['a folder URI with the drive in lower case', { workspaceFolders: [{ uri: lowerDrive(uriOf(p)), name: 'p' }] }, p, 0, drives],
    ['a root path with the drive in lower case', { workspaceFolders: null, rootUri: null, rootPath: lowerDrive(p) }, p, 0, drives],
  ];
  for (const [name, initialize, expected, count, skip = false] of cases) {
    await t.test(name, { skip }, async (t) => {
      const client = await started(t, { folders: [], initialize });
      assert.deepEqual(foldersRead(client), expected ? [[expected, 1]] : []);
      client.open(page(tree, 'p'), fs.readFileSync(page(tree, 'p'), 'utf8'));
      assert.deepEqual(await definitionIn(client, tree, 'p'), expected ? [uriOf(strings(tree, 'p'))] : null);
      assert.equal(skipped(client).length, count, skipped(client).join('\n'));
      assert.deepEqual(errorsLogged(client), []);
      assert.equal(client.stderr, '');
      assert.equal(await client.stop(), 0);
    });
  }
});

test('documents and file changes with malformed URIs or changes are skipped; the rest is applied', async (t) => {
  const tree = await makeTree(project('p'), { prefix: 'tessaly-lsp-' });
  t.after(() => tree.cleanup());
  const client = await started(t, { folders: [tree.path('p')] });
  const text = fs.readFileSync(page(tree, 'p'), 'utf8');
  client.open(page(tree, 'p'), text);
  const uri = uriOf(page(tree, 'p'));

  for (const textDocument of [undefined, null, { uri: 42, text: 'x' }, { uri: 'untitled:1', text: 'app.string.' }, { uri: '', text: 'x' }, { uri, text: 5 }]) {
    client.notify('textDocument/didOpen', { textDocument });
  }
  client.notify('textDocument/didOpen', {});
  for (const [document, contentChanges] of [
    [{ uri: {} }, [{ text: 'x' }]],
    [{ uri: 'untitled:1' }, [{ text: 'x' }]],
    [{ uri, version: 2 }, 'not a list'],
    [{ uri, version: 3 }, [{ text: 5 }]],
    [{ uri, version: 4 }, [{ range: { start: {} }, text: 'broken' }]],
    [{ uri, version: 5 }, [{ text: 'Text(app.string.one)\nconst y = 1\n' }, null]],
  ]) {
    client.notify('textDocument/didChange', { textDocument: document, contentChanges });
  }
  for (const method of ['textDocument/didSave', 'textDocument/didClose']) {
    for (const textDocument of [{ uri: null }, { uri: [] }, { uri: 'untitled:1' }, {}]) client.notify(method, { textDocument });
  }
  // Notifications without parameters.
  for (const method of ['textDocument/didOpen', 'textDocument/didChange', 'textDocument/didClose', 'textDocument/didSave', 'workspace/didChangeWatchedFiles']) {
    client.notify(method);
  }
  // The entry renamed on disk: the valid change of a notification full of others is applied.
  fs.writeFileSync(strings(tree, 'p'), '{"string":[{"name":"uno","value":"V"}]}');
  client.notify('workspace/didChangeWatchedFiles', { changes: 'not a list' });
  client.notify('workspace/didChangeWatchedFiles', {
    changes: [{}, null, { uri: 5, type: 2 }, { uri: 'untitled:z', type: 2 }, { uri: uriOf(strings(tree, 'p')), type: 2 }],
  });

  // The document kept the text it was opened with: no change above applied to it.
  const completion = await client.request('textDocument/completion', client.at(page(tree, 'p'), 1, 'const x = app.string.'.length));
  assert.deepEqual(completion.items.map((i) => i.label), ['uno']);
  for (const textDocument of [{ uri: 42 }, { uri: 'untitled:1' }, undefined]) {
    assert.equal(await client.request('textDocument/hover', { textDocument, position: { line: 0, character: 0 } }), null);
  }
  assert.deepEqual(errorsLogged(client), []);
  assert.ok(skipped(client).some((m) => m.startsWith('didOpen of 42 skipped: no URI text')), skipped(client).join('\n'));
  assert.ok(skipped(client).some((m) => m.startsWith('watched file change {"uri":5,"type":2} skipped')), skipped(client).join('\n'));
  assert.equal(client.stderr, '');
  assert.equal(await client.stop(), 0);
});

/**
 * The client that `starting` resolves with, stopped after the test before its tree is removed: the
 * server watches the tree, and Windows removes no folder that a watch holds open.
 */
async function stoppedFirst(t, tree, starting) {
  let client = null;
  t.after(async () => {
    await client?.stop();
    await tree.cleanup();
  });
  client = await starting;
  return client;
}

/** A client that offers no file watching (no workspace.didChangeWatchedFiles). */
const NO_WATCHING = { workspace: { workspaceFolders: true } };
const watchingLog = (root) => (l) => l.message === `watching ${root} for changes on disk (the client watches no files)`;

test('a client that watches no files: the server watches the folders itself', async (t) => {
  const tree = await makeTree(project('p'), { prefix: 'tessaly-lsp-' });
  const p = tree.path('p');
  const client = await stoppedFirst(t, tree, LspClient.start({ folders: [p], capabilities: NO_WATCHING }));
  await client.loggedEver(watchingLog(p));
  assert.ok(!client.registrations.some((r) => r.method === 'workspace/didChangeWatchedFiles'), 'nothing asked of the client');
  client.open(page(tree, 'p'), fs.readFileSync(page(tree, 'p'), 'utf8'));

  await t.test('changes on disk reach the server', { skip: nestedWatchUnseen }, async () => {
    // The entry renamed on disk, and nothing said by the client: the reference no longer resolves.
    const unknown = client.diagnostics(page(tree, 'p'), (list) => list.some((d) => d.code === 'unknown-reference'));
    fs.writeFileSync(strings(tree, 'p'), '{"string":[{"name":"uno","value":"V"}]}');
    assert.equal((await unknown).find((d) => d.code === 'unknown-reference').range.start.line, 0);
    const names = async () => (await client.request('textDocument/completion', client.at(page(tree, 'p'), 1, 'const x = app.string.'.length))).items.map((i) => i.label);
    assert.deepEqual(await names(), ['uno']);

    // A resource directory made on disk with its element file.
    fs.mkdirSync(tree.path('p/entry/src/main/resources/zh_CN/element'), { recursive: true });
    fs.writeFileSync(tree.path('p/entry/src/main/resources/zh_CN/element/string.json'), '{"string":[{"name":"uno","value":"Eins"}]}');
    client.change(page(tree, 'p'), 'Text(app.string.uno)\n');
    await eventually('the new directory in the hover', async () => {
      const hover = await client.request('textDocument/hover', client.at(page(tree, 'p'), 0, 18));
      return hover.contents.value.includes('zh\\_CN | Eins |');
    });
  });

  // The folder removed: its watcher is closed; added again: watched again.
  const closed = client.logged((l) => l.message === `no longer watching ${p}`);
  client.notify('workspace/didChangeWorkspaceFolders', { event: { added: [], removed: [{ uri: uriOf(p), name: 'p' }] } });
  await closed;
  const again = client.logged(watchingLog(p));
  client.notify('workspace/didChangeWorkspaceFolders', { event: { added: [{ uri: uriOf(p), name: 'p' }], removed: [] } });
  await again;
  assert.deepEqual(errorsLogged(client), []);
  assert.equal(client.stderr, '');
  assert.equal(await client.stop(), 0);
});

test('an editor folder inside a project: the project that encloses it is read, once for all such folders', async (t) => {
  const tree = await makeTree(
    {
      'app/build-profile.json5': "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }, { name: 'lib', srcPath: './lib' }] }",
      'app/entry/build-profile.json5': MODULE_PROFILE,
      'app/entry/src/main/resources/base/element/string.json': '{"string":[{"name":"one","value":"V"}]}',
      'app/entry/src/main/ets/Page.ets': 'Text(app.string.one)\n',
      'app/lib/build-profile.json5': MODULE_PROFILE,
      'app/lib/src/main/resources/base/element/string.json': '{"string":[{"name":"two","value":"W"}]}',
      'app/lib/src/main/ets/Lib.ets': 'Text(app.string.two)\n',
      // A module below a dependency folder: the project above does not see it, so it stands alone.
      'app/node_modules/dep/build-profile.json5': MODULE_PROFILE,
      'app/node_modules/dep/src/main/ets/Dep.ets': 'Text(app.string.one)\n',
      'loose/notes/': {},
    },
    { prefix: 'tessaly-lsp-' },
  );
  const app = tree.path('app');
  const inEntry = tree.path('app/entry/src');
  const lib = tree.path('app/lib');
  const client = await stoppedFirst(t, tree, LspClient.start({ folders: [inEntry, lib], capabilities: NO_WATCHING }));
  await client.loggedEver((l) => /^index ready/.test(l.message));
  await client.loggedEver(watchingLog(app));

  const enclosing = client.logs.filter((l) => / holds no project; /.test(l.message)).map((l) => l.message);
  assert.deepEqual(enclosing, [
    `${inEntry} holds no project; reading the project that encloses it, ${app}`,
    `${lib} holds no project; reading the project that encloses it, ${app}`,
  ]);
  assert.deepEqual(foldersRead(client), [[app, 1]], 'the project is read once');
  const definition = (fsPath) => client.request('textDocument/definition', client.at(fsPath, 0, 18));
  const entryPage = tree.path('app/entry/src/main/ets/Page.ets');
  const libPage = tree.path('app/lib/src/main/ets/Lib.ets');
  assert.equal((await definition(entryPage))[0].uri, uriOf(tree.path('app/entry/src/main/resources/base/element/string.json')));
  assert.equal((await definition(libPage))[0].uri, uriOf(tree.path('app/lib/src/main/resources/base/element/string.json')));

  // No project above: a folder below a dependency folder, and one with no project anywhere above.
  const dep = tree.path('app/node_modules/dep');
  const loose = tree.path('loose/notes');
  for (const folder of [dep, loose]) {
    const read = client.logged((l) => l.message.startsWith(`${folder}: 0 projects`));
    client.notify('workspace/didChangeWorkspaceFolders', { event: { added: [{ uri: uriOf(folder), name: 'x' }], removed: [] } });
    await read;
  }
  assert.equal(client.logs.filter((l) => / holds no project; /.test(l.message)).length, 2);

  // The project stays while one editor folder leads to it, and goes with the last one.
  const remove = (folder) => client.notify('workspace/didChangeWorkspaceFolders', { event: { added: [], removed: [{ uri: uriOf(folder), name: 'x' }] } });
  remove(lib);
  assert.equal((await definition(libPage))[0].uri, uriOf(tree.path('app/lib/src/main/resources/base/element/string.json')));
  const unwatched = client.logged((l) => l.message === `no longer watching ${app}`);
  remove(inEntry);
  assert.equal(await definition(entryPage), null);
  await unwatched;
  assert.deepEqual(errorsLogged(client), []);
  assert.equal(client.stderr, '');
  assert.equal(await client.stop(), 0);
});
