// What a hostile workspace or a huge output does to the command line: files swapped for FIFOs and device
// links are not read, positions cost the same however long a line is, every format is written in
// bounded pieces as it is made, and names from disk cannot steer a terminal.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { EventEmitter } from 'node:events';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeTree } from './support/workspace.mjs';
import { main } from '../../lib/cli/main.mjs';
import { BLOCK, writePieces } from '../../lib/cli/output.mjs';
import { readRegularFile } from '../../lib/read_file.mjs';
import { controlCharacterNames, posixSpecialFiles } from './support/platform.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const bin = path.join(root, 'bin', 'tessaly.mjs');

const PROJECT = {
  'ws/app/build-profile.json5': "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }, { name: 'lib', srcPath: './lib' }] }",
  'ws/app/entry/build-profile.json5': "{ targets: [{ name: 'default' }] }",
  'ws/app/entry/src/main/resources/base/element/string.json': '{"string":[{"name":"title","value":"Title"}]}',
  'ws/app/entry/src/main/ets/Index.ets': "Text($r('app.string.title')); Text($r('app.string.nowhere'))",
};

/** Runs the command line in this process with stdout collected piece by piece. */
async function run(args, cwd) {
  const writes = [];
  const stdout = { write: (text) => (writes.push(text), true), isTTY: false };
  let stderr = '';
  const code = await main(args, { stdout, stderr: { write: (t) => ((stderr += t), true), isTTY: false }, env: {}, cwd });
  return { code, writes, stdout: writes.join(''), stderr };
}

describe('files that are not regular files are never read', { skip: posixSpecialFiles }, () => {
  let tree;
  before(async () => {
    tree = await makeTree({
      ...PROJECT,
      'ws/app/lib/build-profile.json5': { fifo: true },
      'ws/app/entry/src/main/ets/Fifo.ets': { fifo: true },
      'ws/app/entry/oh-package.json5': { symlink: '/dev/zero' },
      'ws/app/entry/src/main/ets/Zero.ets': { symlink: '/dev/zero' },
      'plain.txt': 'text',
      'folder/': {},
      'fifo': { fifo: true },
      'zero': { symlink: '/dev/zero' },
    });
  });
  after(() => tree.cleanup());

  it('reads a regular file once, and tells every other kind apart without blocking', () => {
    const cases = [
      ['plain.txt', { text: 'text' }],
      ['folder', { failure: 'not-a-file' }],
      ['fifo', { failure: 'not-a-file' }],
      ['zero', { failure: 'not-a-file' }],
      ['missing', { failure: 'missing' }],
      ['plain.txt/below', { failure: 'missing' }],
    ];
    for (const [name, expected] of cases) {
      const read = readRegularFile(tree.path(name));
      const got = read.bytes ? { text: read.bytes.toString() } : { failure: read.failure };
      assert.deepEqual(got, expected, name);
    }
    assert.equal(readRegularFile(tree.path('plain.txt'), { limit: 3 }).failure, 'too-large');
  });

  it('checks a workspace whose profile, manifest and sources are FIFOs and device links', () => {
    // In a child process with a time limit: a read that blocks would hang it, one of /dev/zero fill memory.
    const result = spawnSync(process.execPath, [bin, 'check', tree.path('ws'), '--format', 'json'], {
      encoding: 'utf8',
      timeout: 120_000,
    });
    assert.equal(result.signal, null, 'check finished');
    const { findings } = JSON.parse(result.stdout);
    assert.deepEqual(
      findings.map((f) => [f.ruleId, f.path, f.message.replace(/ \(app\/lib\)/, '')]),
      [
        ['ignored-module', 'app/build-profile.json5', "module 'lib' is not loaded: its build-profile.json5 is not a file; everything under it is ignored"],
        ['unknown-reference', 'app/entry/src/main/ets/Index.ets', "app.string.nowhere names no string entry of product entry/default"],
      ],
    );
  });
});

describe('positions and output of any size', () => {
  let tree;
  const COUNT = 130_000;
  before(async () => {
    // One line of a generated bundle with a reference to an unknown name every few characters.
    const line = Array.from({ length: COUNT }, (_, i) => `$r('app.string.n${i}')`).join(',');
    tree = await makeTree({ ...PROJECT, 'ws/app/entry/src/main/ets/bundle.js': `😀${line}\n` });
  });
  after(() => tree.cleanup());

  it('locates every finding on one long line by its code points, and prints them all as text', async () => {
    const { code, writes, stdout } = await run(['check', tree.path('ws'), '--format', 'text'], root);
    assert.equal(code, 1);
    const lines = stdout.split('\n');
    const from = lines.findIndex((l) => l.endsWith('bundle.js'));
    const bundle = lines.slice(from + 1).filter((l) => l.includes('names no string entry'));
    assert.equal(bundle.length, COUNT);
    // The emoji before the line is one column; each reference is 20 characters after the last.
    const columns = [0, 1, 2, COUNT - 1].map((i) => Number(/^ {2}1:(\d+) /.exec(bundle[i])?.[1]));
    assert.deepEqual(columns, [6, 26, 46, 6 + 20 * 10 + 21 * 90 + 22 * 900 + 23 * 9000 + 24 * 90000 + 25 * (COUNT - 100000 - 1)]);
    assert.ok(Math.max(...writes.map((w) => w.length)) <= 2 * BLOCK, 'written in bounded pieces');
  });

  it('writes JSON, SARIF and NDJSON in bounded pieces that make the same documents', async () => {
    const cases = [
      ['check', '--format', 'json'],
      ['check', '--format', 'sarif'],
      ['refs', '--format', 'json'],
      ['refs', '--format', 'ndjson'],
      ['refs', '--format', 'text'],
    ];
    for (const [command, ...options] of cases) {
      const { writes, stdout } = await run([command, tree.path('ws'), ...options], root);
      assert.ok(writes.length > 0 && Math.max(...writes.map((w) => w.length)) <= 2 * BLOCK, `${command} ${options}`);
      if (options[1] === 'ndjson') {
        for (const line of stdout.trimEnd().split('\n')) assert.equal(JSON.parse(line).version, 2);
      } else if (options[1] !== 'text') {
        const document = JSON.parse(stdout);
        // What the pieces make is the document JSON.stringify makes of it.
        assert.equal(stdout, `${JSON.stringify(document, null, 2)}\n`);
      }
    }
    const json = JSON.parse((await run(['check', tree.path('ws'), '--format', 'json'], root)).stdout);
    assert.equal(json.findings.filter((f) => f.path.endsWith('bundle.js')).length, COUNT);
  });

  it('waits for a full stream to drain before writing more', async () => {
    const stream = new EventEmitter();
    const log = [];
    let full = false;
    stream.write = (text) => {
      assert.ok(!full, 'no write while the stream is full');
      log.push(text.length);
      full = true;
      setImmediate(() => {
        full = false;
        stream.emit('drain');
      });
      return false;
    };
    const pieces = Array.from({ length: 10 }, () => 'x'.repeat(1000));
    await writePieces(stream, pieces, { block: 2500 });
    assert.deepEqual(log, [3000, 3000, 3000, 1000]);
  });
});

describe('names from disk cannot steer a terminal', { skip: controlCharacterNames }, () => {
  let tree;
  const hostile = 'x\u001b[2J\u001b]0;owned\u0007\u202e';
  before(async () => {
    tree = await makeTree({
      ...PROJECT,
      [`ws/app/entry/src/main/resources/${hostile}/element/string.json`]: '{"string":[{"name":"title","value":"T"}]}',
      [`ws/app/entry/src/main/resources/base/element/${hostile}.json`]: '{"string":[{"name":"other","value":"O"}]}',
    });
  });
  after(() => tree.cleanup());

  it('escapes control characters in every command that prints for people, and keeps JSON exact', async () => {
    const raw = /[\u0000-\u0009\u000b-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/;
    for (const args of [['scan'], ['refs'], ['check'], ['check', '--color', 'always']]) {
      const { stdout, stderr } = await run([args[0], tree.path('ws'), ...args.slice(1)], root);
      // Colours are the tool's own escapes: only those may appear.
      const withoutColours = stdout.replace(/\u001b\[[\d;]*m/g, '');
      assert.ok(!raw.test(withoutColours), `${args.join(' ')}: ${JSON.stringify(withoutColours.slice(0, 400))}`);
      assert.ok(!raw.test(stderr), args.join(' '));
    }
    const check = await run(['check', tree.path('ws')], root);
    assert.match(check.stdout, /x\\x1b\[2J\\x1b\]0;owned\\x07\\u202e/);
    // JSON carries the names exactly.
    const json = JSON.parse((await run(['check', tree.path('ws'), '--format', 'json'], root)).stdout);
    assert.ok(json.findings.some((f) => f.path.endsWith(`/${hostile}`)), JSON.stringify(json.findings.map((f) => f.path)));
    const refs = JSON.parse((await run(['refs', tree.path('ws'), '--format', 'json'], root)).stdout);
    assert.ok(refs.entries.some((e) => e.path.endsWith(`${hostile}.json`)));
  });
});

describe('a running language server whose build profiles become FIFOs and device links', { skip: posixSpecialFiles }, () => {
  it('keeps answering', async (t) => {
    const { LspClient, uriOf } = await import('./support/lsp_client.mjs');
    const { rmSync, symlinkSync } = await import('node:fs');
    const tree = await makeTree(PROJECT, { prefix: 'tessaly-lsp-' });
    t.after(() => tree.cleanup());
    const client = await LspClient.start({ folders: [tree.path('ws')] });
    t.after(() => client.stop());
    await client.logged((l) => /^index ready/.test(l.message));
    const source = tree.path('ws/app/entry/src/main/ets/Index.ets');
    client.open(source, "Text($r('app.string.title'))");
    const definition = () => client.request('textDocument/definition', client.at(source, 0, 22));
    assert.equal((await definition()).length, 1);
    const profile = tree.path('ws/app/entry/build-profile.json5');
    for (const swap of [{ fifo: true }, { symlink: '/dev/zero' }]) {
      rmSync(profile);
      await tree.add({ 'ws/app/entry/build-profile.json5': swap });
      client.notify('workspace/didChangeWatchedFiles', { changes: [{ uri: uriOf(profile), type: 2 }] });
      // Answered, whatever the profile became: the worker read nothing that blocks or never ends.
      assert.ok(Array.isArray(await definition()) || (await definition()) === null);
    }
  });
});
