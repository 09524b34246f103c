// `tessaly lsp --stdio` keeps to the protocol and to a bounded memory: requests out of the lifecycle's
// order and bodies it cannot read get the protocol's errors, workspace folders that name files are
// skipped, the line tables of files no longer open do not pile up, and unsaved element text never
// reaches the disk. Everything but the line tables goes through the real server process.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Engine, LINE_CACHE_LIMIT } from '../../lib/lsp/engine.mjs';
import { LspClient, uriOf } from './support/lsp_client.mjs';
import tessaly from './support/load.mjs';
import { makeTree } from './support/workspace.mjs';
import { posixSpecialFiles } from './support/platform.mjs';

const STRINGS = 'p/entry/src/main/resources/base/element/string.json';
const PAGE = 'p/entry/src/main/ets/Page.ets';

/** A project p with one module that defines the string `one` and uses it on the page's first line. */
const PROJECT = {
  'p/build-profile.json5': "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }] }",
  'p/entry/build-profile.json5': "{ targets: [{ name: 'default' }] }",
  [STRINGS]: '{"string":[{"name":"one","value":"V"}]}',
  [PAGE]: 'Text(app.string.one)\nconst x = app.string.\n',
};

const ServerNotInitialized = -32002;
const InvalidRequest = -32600;
const ParseError = -32700;

async function fixture(t, extra = {}) {
  const tree = await makeTree({ ...PROJECT, ...extra }, { prefix: 'tessaly-lsp-' });
  t.after(() => tree.cleanup());
  return tree;
}

const ready = (client) => client.logged((l) => /^index ready/.test(l.message));

/** Where the reference on the page's first line leads (URIs), or null. */
async function definitionIn(client, tree) {
  const locations = await client.request('textDocument/definition', client.at(tree.path(PAGE), 0, 18));
  return locations?.map((l) => l.uri) ?? null;
}

/** Rejects when `promise` has not settled within 20 s: an unanswered request fails the test rather than hanging it. */
function answered(promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within 20 s`)), 20000);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

/** The error code a request is answered with (it must be refused). */
async function refusal(promise, what) {
  const outcome = await answered(
    promise.then(
      (result) => ({ result }),
      (error) => ({ error }),
    ),
    what,
  );
  assert.ok(outcome.error, `${what} is refused, not answered with ${JSON.stringify(outcome.result)}`);
  return outcome.error.code;
}

test('the lifecycle: requests before initialize, a second initialize and requests after shutdown are refused', async (t) => {
  const tree = await fixture(t);
  const client = LspClient.connect();
  t.after(() => client.stop());
  const hover = { textDocument: { uri: uriOf(tree.path(PAGE)) }, position: { line: 0, character: 18 } };

  for (const [method, params] of [['textDocument/hover', hover], ['shutdown', undefined], ['tessaly/unknown', {}]]) {
    assert.equal(await refusal(client.request(method, params), `${method} before initialize`), ServerNotInitialized, method);
  }

  await client.initialize({ folders: [tree.path('p')] });
  await ready(client);
  assert.deepEqual(await definitionIn(client, tree), [uriOf(tree.path(STRINGS))]);

  // Another initialize, with no folders: refused, and the model it would have replaced still answers.
  const again = client.request('initialize', { processId: process.pid, rootUri: null, workspaceFolders: [], capabilities: {} });
  assert.equal(await refusal(again, 'a second initialize'), InvalidRequest);
  assert.deepEqual(await definitionIn(client, tree), [uriOf(tree.path(STRINGS))], 'the model is the one read first');
  assert.equal(client.logs.filter((l) => /^index ready/.test(l.message)).length, 1, 'one worker read the workspace');

  assert.equal(await answered(client.request('shutdown'), 'shutdown'), null);
  // [request after shutdown, parameters]
  const after = [
    ['textDocument/hover', hover],
    ['textDocument/definition', hover],
    ['textDocument/completion', client.at(tree.path(PAGE), 1, 'const x = app.string.'.length)],
    ['textDocument/references', { ...hover, context: { includeDeclaration: true } }],
    ['initialize', { processId: process.pid, rootUri: null, capabilities: {} }],
    ['shutdown', undefined],
    ['tessaly/unknown', {}],
  ];
  const codes = await Promise.all(after.map(([method, params]) => refusal(client.request(method, params), `${method} after shutdown`)));
  assert.deepEqual(codes, after.map(() => InvalidRequest), after.map(([method]) => method).join(', '));

  client.notify('exit');
  assert.equal(await client.exited, 0);
  assert.equal(client.stderr, '');
});

test('the process ends with its input or with exit: code 0 once shutdown was received, else 1', async (t) => {
  // [case, what the client does after starting the server, exit code]
  const cases = [
    ['input closed before initialize', async (client) => client.child.stdin.end(), 1],
    ['input closed while running', async (client) => (await client.initialize({ folders: [] }), client.child.stdin.end()), 1],
    ['input closed after shutdown', async (client) => (await client.initialize({ folders: [] }), await client.request('shutdown'), client.child.stdin.end()), 0],
    ['exit before initialize', async (client) => client.notify('exit'), 1],
    ['exit without shutdown', async (client) => (await client.initialize({ folders: [] }), client.notify('exit')), 1],
  ];
  for (const [name, steps, code] of cases) {
    const client = LspClient.connect();
    t.after(() => client.stop());
    await steps(client);
    assert.equal(await answered(client.exited, name), code, name);
  }
});

test('a body that is not JSON gets a Parse error, JSON that is no message an Invalid Request, both with id null', async (t) => {
  const tree = await fixture(t);
  const client = LspClient.connect();
  t.after(() => client.stop());

  // Before initialize too: an answer is what the server owes a message it cannot read.
  await client.sendBody('{"jsonrpc":"2.0","id":1,');
  await client.initialize({ folders: [tree.path('p')] });
  assert.equal(client.answersWithoutId.length, 1, 'answered before the initialize result');
  await ready(client);

  // [case, body, error code]
  const cases = [
    ['a body cut short', '{"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{', ParseError],
    ['text that is not JSON', 'hover, please', ParseError],
    ['an empty body', '', ParseError],
    ['bytes that are not UTF-8', Buffer.from([0xff, 0xfe, 0x7b, 0x00]), ParseError],
    ['a list', '[]', InvalidRequest],
    ['a number', '42', InvalidRequest],
    ['null', 'null', InvalidRequest],
    ['a request whose id is null', '{"jsonrpc":"2.0","id":null,"method":"textDocument/hover","params":{}}', InvalidRequest],
    ['a method that is not text', '{"jsonrpc":"2.0","method":7}', InvalidRequest],
  ];
  for (const [name, body, code] of cases) {
    const before = client.answersWithoutId.length;
    await client.sendBody(body);
    // The server reads in order: once the next request is answered, the answer to the body has come.
    assert.deepEqual(await definitionIn(client, tree), [uriOf(tree.path(STRINGS))], `${name}: the server reads on`);
    const answers = client.answersWithoutId.slice(before);
    assert.equal(answers.length, 1, `${name}: one answer`);
    assert.equal(answers[0].error?.code, code, `${name}: ${JSON.stringify(answers[0])}`);
  }
  assert.equal(client.answersWithoutId[0].error.code, ParseError);
  assert.ok(client.logs.some((l) => /not JSON/.test(l.message)), 'the log tells of the unreadable body');
  assert.deepEqual(client.logs.filter((l) => l.type === 1).map((l) => l.message), []);
  assert.equal(client.stderr, '');
  assert.equal(await client.stop(), 0);
});

test('a workspace folder that names a file is skipped with a line in the log', { skip: posixSpecialFiles }, async (t) => {
  const tree = await fixture(t, { 'p/pipe': { fifo: true } });
  const p = tree.path('p');
  const file = tree.path(PAGE);
  const skipped = (client) => client.logs.filter((l) => / skipped: not a folder$/.test(l.message)).map((l) => l.message);
  const foldersRead = (client) => client.logs.map((l) => /^(\/.*): \d+ projects, /.exec(l.message)?.[1]).filter(Boolean);
  const entry = (fsPath) => ({ uri: uriOf(fsPath), name: path.basename(fsPath) });

  // [case, initialize parameters, the folders read, values skipped]
  const cases = [
    ['a file beside the project folder', { workspaceFolders: [entry(p), entry(file)], rootUri: null }, [p], 1],
    ['a file before the project folder', { workspaceFolders: [entry(file), entry(p)], rootUri: null }, [p], 1],
    ['a FIFO beside the project folder', { workspaceFolders: [entry(tree.path('p/pipe')), entry(p)], rootUri: null }, [p], 1],
    ['a root URI that names a file', { workspaceFolders: null, rootUri: uriOf(file) }, [], 1],
    ['a root URI that names a file, then the root path', { workspaceFolders: null, rootUri: uriOf(file), rootPath: p }, [p], 1],
    ['a root path that names a file', { workspaceFolders: null, rootUri: null, rootPath: file }, [], 1],
  ];
  for (const [name, initialize, read, count] of cases) {
    await t.test(name, async (t) => {
      const client = await LspClient.start({ folders: [], initialize });
      t.after(() => client.stop());
      await ready(client);
      assert.deepEqual(foldersRead(client), read);
      assert.deepEqual(await definitionIn(client, tree), read.length > 0 ? [uriOf(tree.path(STRINGS))] : null);
      assert.equal(skipped(client).length, count, client.logs.map((l) => l.message).join('\n'));
      assert.equal(client.stderr, '');
      assert.equal(await client.stop(), 0);
    });
  }

  await t.test('a file added as a folder while running', async (t) => {
    const client = await LspClient.start({ folders: [p] });
    t.after(() => client.stop());
    await ready(client);
    const other = tree.path('p/entry');
    const read = client.logged((l) => l.message.startsWith(`${other} holds no project`));
    client.notify('workspace/didChangeWorkspaceFolders', { event: { added: [entry(file), entry(other)], removed: [] } });
    await read;
    assert.deepEqual(skipped(client), [`workspace folder added ${JSON.stringify(entry(file))} skipped: not a folder`]);
    assert.deepEqual(await definitionIn(client, tree), [uriOf(tree.path(STRINGS))]);
    // Removing it is harmless: nothing was read for it, and the project stays.
    client.notify('workspace/didChangeWorkspaceFolders', { event: { added: [], removed: [entry(file)] } });
    assert.deepEqual(await definitionIn(client, tree), [uriOf(tree.path(STRINGS))]);
    assert.deepEqual(foldersRead(client), [p]);
    assert.equal(await client.stop(), 0);
  });
});

test('line tables: none kept for closed documents or outside every folder, at most a few for files not open', async (t) => {
  const COUNT = 3000;
  const pageOf = (i) => `p/entry/src/main/ets/pages/Page${i}.ets`;
  // Distinct texts of about 4 KB, each with a known reference and one that no entry defines.
  const textOf = (i) => `Text(app.string.one)\n${`// page ${i} `.padEnd(4000, '.')}\nText(app.string.missing${i})\n`;
  const pages = {};
  for (let i = 0; i < COUNT; i++) pages[pageOf(i)] = textOf(i);
  const tree = await fixture(t, pages);
  const engine = new Engine(tessaly, { publish: () => {}, log: () => {} });
  await engine.addFolder(tree.path('p'));
  engine.checkAndPublish();
  const at = (i) => ({ textDocument: { uri: uriOf(tree.path(pageOf(i))) }, position: { line: 0, character: 18 } });
  const hovered = (i) => assert.match(engine.hover(at(i)).contents.value, /\| V \|/, `page ${i}`);
  const linesOfOpen = () => [...engine.documents.values()].filter((d) => d.lines).length;

  // [case, what is done with page i]
  const cases = [
    ['files not open, asked about', (i) => hovered(i)],
    [
      'documents opened with unsaved text, asked about, closed',
      (i) => {
        const uri = at(i).textDocument.uri;
        engine.open(uri, `${textOf(i)}// unsaved\n`, 1);
        hovered(i);
        engine.checkAndPublish();
        engine.close(uri);
        engine.checkAndPublish();
      },
    ],
  ];
  for (const [name, step] of cases) {
    for (let i = 0; i < COUNT; i++) step(i);
    assert.ok(engine.lineCache.size <= LINE_CACHE_LIMIT, `${name}: ${engine.lineCache.size} line tables kept`);
    assert.equal(linesOfOpen(), 0, name);
  }

  // Open documents keep theirs while open; once their folder goes, no line table is kept at all.
  for (let i = 0; i < 10; i++) {
    engine.open(at(i).textDocument.uri, textOf(i), 1);
    hovered(i);
  }
  assert.equal(linesOfOpen(), 10);
  engine.releaseFolder(tree.path('p'));
  assert.equal(engine.lineCache.size, 0);
  assert.equal(linesOfOpen(), 0);
});

test('unsaved element-file text is searched in memory: the temporary folder stays empty', async (t) => {
  const tree = await fixture(t);
  const temporary = fs.mkdtempSync(path.join(fs.realpathSync(os.tmpdir()), 'tessaly-tmpdir-'));
  t.after(() => fs.rmSync(temporary, { recursive: true, force: true }));
  const client = await LspClient.start({ folders: [tree.path('p')], env: { ...process.env, TMPDIR: temporary } });
  t.after(() => client.stop());
  await ready(client);

  const strings = tree.path(STRINGS);
  const names = async () => (await client.request('textDocument/completion', client.at(tree.path(PAGE), 1, 'const x = app.string.'.length))).items.map((i) => i.label);
  client.open(strings, '{"string":[{"name":"one","value":"V"},{"name":"draft","value":"D"}]}');
  assert.deepEqual((await names()).sort(), ['draft', 'one']);
  client.change(strings, '{"string":[{"name":"one","value":"V"},{"name":"draft","value":"D"},{"name":"later","value":"L"}]}');
  assert.deepEqual((await names()).sort(), ['draft', 'later', 'one']);
  const hover = await client.request('textDocument/hover', client.at(tree.path(PAGE), 0, 18));
  assert.match(hover.contents.value, /\| V \|/);
  assert.deepEqual(fs.readdirSync(temporary), [], 'nothing in the temporary folder while the text is unsaved');
  assert.equal(fs.readFileSync(strings, 'utf8'), PROJECT[STRINGS], 'the file on disk is as it was');

  assert.equal(await client.stop(), 0);
  assert.deepEqual(fs.readdirSync(temporary), [], 'nothing in the temporary folder after the session');
});
