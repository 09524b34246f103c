// The language server (`tessaly lsp --stdio`) as an editor meets it, on a generated workspace: the time
// the worker takes to read the workspace and to the end of the first index with every finding published
// (the server's log lines), the latency of completion and definition requests after warm-up (median and
// p99, measured at the client, so the JSON-RPC round trip over the pipes is included), and the time from
// an edit of an element file to the fresh diagnostics of that file; then the editing requests: a rename
// of an entry with 1,000 references, the code actions of one line of an element file, the inlay hints of
// a 2,000-line code file, and workspace symbols for 3-letter queries over every entry of the workspace.
//
//   node bench/lsp.mjs [--preset large] [--requests N] [--edits N]
//
// The requests are made in an unsaved source file opened in a product's source folder, which refers to
// entries of the product's base string file; the edits break that file's JSON and mend it, in turn.
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { LspClient } from '../tests/js/support/lsp_client.mjs';
import { fmt, loadModule, machine, median, option, table, workspace } from './common.mjs';

const preset = option('preset', 'large');
const requests = Number(option('requests', 300));
const edits = Number(option('edits', 20));
const warmup = 30;

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

/** A product with a source folder and a base string file, the file's text and its names. */
function pickProduct(root) {
  const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory, ElementJsonFile,
    ElementJsonFileReference } = loadModule();
  for (const project of Project.findAll(ProjectDetector.create(pathToFileURL(root).href))) {
    for (const module of Module.findAll(project)) {
      for (const product of Product.findAll(module)) {
        const source = product.getSourceDirectories()[0];
        if (!source) continue;
        for (const resource of Resource.findAll(product)) {
          for (const directory of ResourceDirectory.findAll(resource)) {
            if (directory.getQualifiers() !== 'base') continue;
            const elements = ElementDirectory.from(directory);
            for (const file of elements ? ElementJsonFile.findAll(elements) : []) {
              const names = ElementJsonFileReference.findAll(file)
                .filter((r) => r.getElementType() === 'string')
                .map((r) => r.getNameText());
              if (names.length >= 100) {
                return { sourceFolder: source.fsPath, elementFile: file.getUri().fsPath, text: file.getContent(), names };
              }
            }
          }
        }
      }
    }
  }
  throw new Error(`no product with a base string file of 100 entries in ${root}`);
}

async function timed(fn) {
  const start = process.hrtime.bigint();
  const result = await fn();
  return { ms: Number(process.hrtime.bigint() - start) / 1e6, result };
}

const { root, summary } = workspace(preset);
const picked = pickProduct(root);
const client = await LspClient.start({ folders: [root], encodings: ['utf-16'] });
const ready = await client.logged((l) => /^index ready in/.test(l.message), 600000);
const indexMs = Number(/in (\d+) ms/.exec(ready.message)[1]);
const readLine = client.logs.find((l) => / read in \d+ ms$/.test(l.message));
const readMs = Number(/read in (\d+) ms$/.exec(readLine.message)[1]);

// A source file with one line per reference, plus an open line to complete on.
const sourcePath = path.join(picked.sourceFolder, 'ets', 'BenchPage.ets');
const used = picked.names.slice(0, 200);
const lines = used.map((name) => `Text(app.string.${name}) // 🎉`);
lines.push('const next = app.string.');
client.open(sourcePath, `${lines.join('\n')}\n`);

const completionMs = [];
const definitionMs = [];
let completionItems = 0;
for (let i = 0; i < warmup + requests; i++) {
  const line = i % used.length;
  const completion = await timed(() =>
    client.request('textDocument/completion', client.at(sourcePath, used.length, 'const next = app.string.'.length)),
  );
  const definition = await timed(() =>
    client.request('textDocument/definition', client.at(sourcePath, line, 'Text(app.string.'.length + 1)),
  );
  if (!definition.result || definition.result.length === 0) throw new Error(`no definition on line ${line}`);
  if (i >= warmup) {
    completionMs.push(completion.ms);
    definitionMs.push(definition.ms);
    completionItems = completion.result.items.length;
  }
}

// Edits of the element file: the first breaks its JSON (a comma at the end of the text), the next mends it.
client.open(picked.elementFile, picked.text);
const broken = `${picked.text.trimEnd()},\n`;
const editMs = [];
for (let i = 0; i < edits; i++) {
  const breaking = i % 2 === 0;
  const invalid = (list) => list.some((d) => d.code === 'invalid-element-file');
  const waitFor = client.diagnostics(picked.elementFile, (list) => invalid(list) === breaking, 120000);
  const start = process.hrtime.bigint();
  client.change(picked.elementFile, breaking ? broken : picked.text);
  await waitFor;
  editMs.push(Number(process.hrtime.bigint() - start) / 1e6);
}

/** Latencies of `ask(i)` after `warm` warm-up calls: `count` of them. */
async function latencies(count, warm, ask) {
  const ms = [];
  for (let i = 0; i < warm + count; i++) {
    const { ms: took, result } = await timed(() => ask(i));
    if (result === null || result === undefined) throw new Error(`no answer on call ${i}`);
    if (i >= warm) ms.push(took);
  }
  return ms;
}

// A rename of an entry that 1,000 lines of one more source file name.
const renamed = picked.names[1];
const renamePath = path.join(picked.sourceFolder, 'ets', 'BenchRename.ets');
client.open(renamePath, `${Array.from({ length: 1000 }, () => `Text(app.string.${renamed})`).join('\n')}\n`);
let renameEdits = 0;
const renameMs = await latencies(Math.max(10, Math.round(requests / 15)), 3, async () => {
  const edit = await client.request('textDocument/rename', { ...client.at(renamePath, 0, 'Text(app.string.'.length + 1), newName: `${renamed}_bench` });
  renameEdits = Object.values(edit.changes ?? {}).reduce((sum, list) => sum + list.length, 0);
  return edit;
});
// The code actions of one line of the element file (an entry's line).
const actionsMs = await latencies(requests, warmup, () =>
  client.request('textDocument/codeAction', {
    textDocument: client.at(picked.elementFile, 0, 0).textDocument,
    range: { start: { line: 2, character: 0 }, end: { line: 2, character: 200 } },
    context: { diagnostics: [] },
  }),
);
// The inlay hints of a 2,000-line code file, one reference per line.
const inlayPath = path.join(picked.sourceFolder, 'ets', 'BenchInlay.ets');
client.open(inlayPath, `${Array.from({ length: 2000 }, (_, i) => `Text(app.string.${used[i % used.length]}) // line ${i}`).join('\n')}\n`);
let hints = 0;
const inlayMs = await latencies(requests, warmup, async () => {
  const list = await client.request('textDocument/inlayHint', {
    textDocument: client.at(inlayPath, 0, 0).textDocument,
    range: { start: { line: 0, character: 0 }, end: { line: 2000, character: 0 } },
  });
  hints = list.length;
  return list;
});
// Workspace symbols for 3-letter queries: starts and middles of the names (the first query makes the index).
const queries = picked.names.flatMap((name) => [name.slice(0, 3), name.slice(2, 5)]).filter((q) => q.length === 3);
const firstSymbols = await timed(() => client.request('workspace/symbol', { query: queries[0] }));
let symbols = 0;
const symbolMs = await latencies(requests, warmup, async (i) => {
  const list = await client.request('workspace/symbol', { query: queries[i % queries.length] });
  symbols = Math.max(symbols, list.length);
  return list;
});
await client.stop();

const expected = summary.expected;
console.log(`machine: ${machine()}`);
console.log(
  `workspace: ${preset} preset, ${fmt.int(expected.elementFiles)} element files, ${fmt.int(expected.entries)} entries; ` +
    `${requests} requests after ${warmup} warm-up, ${edits} edits; completion lists ${completionItems} names\n`,
);
console.log(
  table(
    ['measure', 'median ms', 'p99 ms'],
    [
      ['workspace read into the model (in the worker)', fmt.ms(readMs), ''],
      ['initial index: read, every rule run, every finding published', fmt.ms(indexMs), ''],
      ['completion after app.string.', fmt.ms(median(completionMs)), fmt.ms(percentile(completionMs, 99))],
      ['definition on app.string.<name>', fmt.ms(median(definitionMs)), fmt.ms(percentile(definitionMs, 99))],
      ['element file edit (unsaved) → its fresh diagnostics', fmt.ms(median(editMs)), fmt.ms(percentile(editMs, 99))],
      [`rename of an entry with 1,000 references (${renameEdits} edits)`, fmt.ms(median(renameMs)), fmt.ms(percentile(renameMs, 99))],
      ['code actions for one line of an element file', fmt.ms(median(actionsMs)), fmt.ms(percentile(actionsMs, 99))],
      [`inlay hints for a 2,000-line code file (${hints} hints)`, fmt.ms(median(inlayMs)), fmt.ms(percentile(inlayMs, 99))],
      ['workspace symbols, first query (the index made)', fmt.ms(firstSymbols.ms), ''],
      [`workspace symbols for a 3-letter query (at most ${symbols} symbols)`, fmt.ms(median(symbolMs)), fmt.ms(percentile(symbolMs, 99))],
    ],
  ),
);
