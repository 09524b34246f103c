// The language server under a real editor: a headless Neovim (0.7 API, as Debian bookworm ships it)
// starts `tessaly lsp --stdio` with vim.lsp.start_client, opens a page of a small project, asks for
// completion, definition and hover, adds and removes a second folder (this version sends an empty
// entry in the list it does not use), sees a file changed on disk although it watches none for the
// server, applies a quick fix and a rename and writes the files they change. The Lua side
// (children/lsp_neovim.lua) writes every answer to a JSON file checked here. Version 0.7 has no inlay
// hints, so inline values are tested over JSON-RPC only (65.lsp_editing.test.mjs).
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';
import { cliPath, uriOf } from './support/lsp_client.mjs';
import { makeTree } from './support/workspace.mjs';

const nvim = spawnSync('nvim', ['--version'], { encoding: 'utf8' });
const missing = nvim.error ? 'nvim is not installed (the Debian package neovim; .ci/run installs it)' : false;

const PAGE = 'Text(app.string.greeting)\nconst x = app.string.\n';

function project(name, entries) {
  return {
    [`${name}/build-profile.json5`]: "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }] }",
    [`${name}/entry/build-profile.json5`]: "{ targets: [{ name: 'default' }] }",
    [`${name}/entry/src/main/resources/base/element/string.json`]: JSON.stringify({ string: entries }, null, 2),
    [`${name}/entry/src/main/ets/Page.ets`]: PAGE,
  };
}

test('Neovim 0.7 as the client: completion, definition, hover, folders added and removed, a change on disk, a quick fix, a rename', { skip: missing }, async (t) => {
  const tree = await makeTree(
    {
      ...project('ws/shop', [
        { name: 'greeting', value: 'Welcome' },
        { name: 'farewell', value: 'Goodbye' },
      ]),
      'ws/shop/entry/src/main/resources/fr/element/string.json': '{"string":[{"name":"farewell","value":"Au revoir"}]}',
      ...project('second/tools', [{ name: 'greeting', value: 'Hello' }]),
    },
    { prefix: 'tessaly-nvim-' },
  );
  t.after(() => tree.cleanup());
  const root = tree.path('ws');
  const strings = tree.path('ws/shop/entry/src/main/resources/base/element/string.json');
  const before = fs.readFileSync(strings, 'utf8');
  const out = tree.path('out.json');
  const config = tree.path('config.json');
  fs.writeFileSync(
    config,
    JSON.stringify({
      cmd: [process.execPath, cliPath, 'lsp', '--stdio'],
      root,
      page: tree.path('ws/shop/entry/src/main/ets/Page.ets'),
      second: tree.path('second'),
      second_page: tree.path('second/tools/entry/src/main/ets/Page.ets'),
      strings,
      renamed_strings: JSON.stringify({ string: [{ name: 'welcome', value: 'Welcome' }, { name: 'farewell', value: 'Goodbye' }] }),
      complete: { line: 1, character: 'const x = app.string.'.length },
      define: { line: 0, character: 'Text(app.string.gre'.length },
      new_name: 'salutation',
      timeout_ms: 20000,
      out,
    }),
  );
  const lua = fileURLToPath(new URL('./children/lsp_neovim.lua', import.meta.url));
  const run = spawnSync('nvim', ['--headless', '-u', 'NONE', '-i', 'NONE', '-n', '-c', `luafile ${lua}`], {
    cwd: root,
    env: { ...process.env, LSP_NEOVIM_CONFIG: config },
    encoding: 'utf8',
    timeout: 120000,
    input: '',
  });
  assert.ok(fs.existsSync(out), `Neovim wrote no answers (status ${run.status}, signal ${run.signal}): ${run.stderr}${run.stdout}`);
  const results = JSON.parse(fs.readFileSync(out, 'utf8'));
  const log = results.logs.join('\n');
  assert.equal(results.error, undefined, `${results.error}\nserver log:\n${log}\ndiagnostics: ${JSON.stringify(results.diagnostics)}`);
  assert.equal(run.status, 0, run.stderr);

  assert.deepEqual(results.completion.items.map((i) => i.label).sort(), ['farewell', 'greeting']);
  assert.equal(results.completion.items.find((i) => i.label === 'greeting').detail, 'Welcome');
  assert.match(results.completion.items.find((i) => i.label === 'farewell').documentation.value, /Au revoir/);
  const [definition] = results.definition;
  assert.equal(results.definition.length, 1);
  assert.equal(definition.uri, uriOf(strings));
  // The range covers the name without its quotation marks, in the text before the change on disk.
  const lines = before.split('\n');
  assert.equal(lines[definition.range.start.line].slice(definition.range.start.character, definition.range.end.character), 'greeting');
  assert.match(results.hover.contents.value, /\| Welcome \|/);
  assert.equal(results.second_definition[0].uri, uriOf(tree.path('second/tools/entry/src/main/resources/base/element/string.json')));
  // After the entry was renamed on disk: the new name is offered.
  assert.deepEqual(results.completion_after.items.map((i) => i.label).sort(), ['farewell', 'welcome']);

  // Neovim 0.7 sends an empty entry (an empty Lua table, `[]` in its JSON) in `removed` when it adds a
  // folder and in `added` when it removes one.
  // The quick fix created the entry the page names, written as the file writes its others (on one
  // line, no spaces); the rename changed it and the reference, and nothing else.
  assert.equal(results.actions[0], "Create string 'greeting' in base of entry");
  assert.deepEqual(results.prepared.placeholder, 'greeting');
  const renamed = JSON.stringify({ string: [{ name: 'welcome', value: 'Welcome' }, { name: 'farewell', value: 'Goodbye' }] });
  assert.equal(fs.readFileSync(strings, 'utf8'), `${renamed.slice(0, -2)},{"name":"salutation","value":""}]}\n`);
  assert.equal(fs.readFileSync(tree.path('ws/shop/entry/src/main/ets/Page.ets'), 'utf8'), PAGE.replace('greeting', 'salutation'));

  assert.match(log, /^workspace folder removed \[\] skipped: /m);
  assert.match(log, /^workspace folder added \[\] skipped: /m);
  assert.match(log, new RegExp(`^no longer watching ${tree.path('second')}$`, 'm'));
  assert.doesNotMatch(log, /Failed to convert|failed:/);
});
