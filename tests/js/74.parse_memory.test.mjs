// The memory of tree parses running at once: element files searched together hold no more than the
// process's budget for tree parses lets in, and give the entries they give alone.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { scratch } from './support/stress.mjs';
import { runChild } from './support/child.mjs';
import { memoryUnchecked } from './support/emulation.mjs';

const MiB = 2 ** 20;
// What the tree parses of the process may hold together (kParseBytesInFlight).
const inFlight = 1024 * MiB;

test('element files of unclosed nesting searched at once: their parses hold together no more than the process budget', (t) => {
  // Four texts of 16 MiB of '{"name":' never closed: each parse is stopped at its own budget (32 bytes
  // per byte plus 16 MiB, about 34 per byte here), more than half the process budget, so they run one
  // after the other; run together they held 2.2 GB. A file with a syntax error, asked for among them,
  // waits its turn and gives its entry.
  const dir = scratch('unclosed-at-once', { needBytes: 80 * MiB });
  t.after(() => dir.cleanup());
  const ws = dir.path('ws');
  const element = path.join(ws, 'app', 'entry', 'src', 'main', 'resources', 'base', 'element');
  fs.mkdirSync(element, { recursive: true });
  fs.writeFileSync(path.join(ws, 'app', 'build-profile.json5'), "{ app: {}, modules: [{ srcPath: './entry' }] }");
  fs.writeFileSync(path.join(ws, 'app', 'entry', 'build-profile.json5'), "{ name: 'entry', targets: [{ name: 'default' }] }");
  const text = '{"name":'.repeat((16 * MiB) / 8);
  const names = ['u0.json', 'u1.json', 'broken.json', 'u2.json', 'u3.json'];
  for (const name of names) {
    fs.writeFileSync(path.join(element, name), name === 'broken.json' ? '{"string":[{"name":"a","value":"b"}]} ,' : text);
  }
  const { value: out } = runChild('content_unclosed_at_once.cjs', { input: { ws, names }, guardMs: 600_000 });
  assert.deepEqual(out.entries, [[], [], ['$string:a'], [], []]);
  const growth = out.peak - out.before;
  t.diagnostic(`peak RSS ${(out.peak / MiB).toFixed(0)} MiB, ${(growth / MiB).toFixed(0)} MiB over the ${(out.before / MiB).toFixed(0)} MiB before`);
  // Under the sanitizer runtime resident memory says little (padding, quarantine): only reported there.
  if (/libasan/.test(process.env.LD_PRELOAD ?? '') || memoryUnchecked(t)) return;
  assert.ok(growth < inFlight, `resident memory grew by ${(growth / MiB).toFixed(0)} MiB`);
});
