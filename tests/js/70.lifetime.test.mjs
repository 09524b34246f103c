// Lifetime under load: objects made and dropped by the million give their memory back, a child keeps
// its whole ancestry alive and lets it go when it goes itself, and worker threads that are terminated
// in the middle of their work leave the main thread's module working.
//
// The memory tests run in child processes with --expose-gc. They work in equal rounds with full
// collections between them and compare resident memory once the first tenth of the run has brought it
// to its working level with resident memory at the end: a leak keeps growing over the other nine
// tenths, a working level does not. The slack is generous, and nothing is timed. Iteration counts
// follow TESSALY_STRESS_SCALE (see support/stress.mjs).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import tessaly from './support/load.mjs';
import { scaled, writeSmallWorkspace } from './support/stress.mjs';
import { runChild } from './support/child.mjs';

const MiB = 1 << 20;
// Under the sanitizer runtime resident memory says little: freed memory stays in its quarantine (a
// quarter of a GiB) and every allocation is padded. There its leak checker watches native memory, and
// the resident figures are only reported.
const sanitized = /libasan/.test(process.env.LD_PRELOAD ?? '');

function assertBounded(t, out, limit, what) {
  const growth = out.after - out.before;
  t.diagnostic(`${what}: resident ${(out.before / MiB).toFixed(1)} -> ${(out.after / MiB).toFixed(1)} MiB`);
  if (sanitized) return;
  assert.ok(growth < limit, `resident memory grew by ${(growth / MiB).toFixed(1)} MiB over ${what}`);
}


function smallWorkspace(t) {
  const root = fs.mkdtempSync(path.join(fs.realpathSync(os.tmpdir()), 'tessaly-life-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const { entriesPerChain } = writeSmallWorkspace(root);
  return { root, uri: tessaly.Uri.file(root).toString(), entriesPerChain };
}

test('a million Uri objects made and dropped give their memory back', (t) => {
  const total = scaled(1_000_000, 100_000);
  const { value: out } = runChild('lifetime_uris.cjs', { input: { total }, flags: ['--expose-gc'] });
  assert.ok(out.checksum > total * 30, 'the objects were used');
  assertBounded(t, out, 32 * MiB, `${total} Uris`);
});

test('a hundred thousand chains from detector to element reference made and dropped give their memory back', (t) => {
  const ws = smallWorkspace(t);
  const total = scaled(100_000, 5_000);
  const { value: out } = runChild('lifetime_chains.cjs', { input: { total, uri: ws.uri }, flags: ['--expose-gc'], guardMs: 600_000 });
  assert.equal(out.found, total * ws.entriesPerChain);
  assert.equal(out.parentsUsable, true);
  assertBounded(t, out, 32 * MiB, `${total} chains`);
});

test('an element reference keeps its whole ancestry alive, and lets it go when it is dropped', (t) => {
  const ws = smallWorkspace(t);
  const { value: out } = runChild('lifetime_ancestry.cjs', { input: { uri: ws.uri }, flags: ['--expose-gc'] });
  const all = (value) => Array(8).fill(value);
  assert.deepEqual(out.whileHeld.alive, all(true));
  assert.deepEqual(out.whileHeld.same, all(true));
  assert.equal(out.whileHeld.workspace, ws.root);
  assert.equal(out.whileHeld.fileText, true);
  assert.equal(out.whileHeld.moduleName, 'entry');
  assert.equal(out.whileHeld.ets, 'app.string.desc');
  assert.deepEqual(out.collected, all(true), 'once the reference is gone its ancestors are collected too');
});

test('worker threads terminated in the middle of their work, a hundred times, leave the main thread working', (t) => {
  const ws = smallWorkspace(t);
  const { value: out } = runChild('lifetime_workers.cjs', { input: { uri: ws.uri }, flags: ['--expose-gc'], guardMs: 600_000 });
  assert.deepEqual(out.reports, Array(100).fill(ws.entriesPerChain));
  assert.equal(out.sameDetector, true);
  assert.equal(out.projectPath, path.join(ws.root, 'app'));
  assert.deepEqual(out.refs, ['$string:app_name', '$string:desc', '$string:app_name', '$string:desc']);
  assert.equal(out.uri, 'file:///after/workers');
  // Twenty thousand objects were alive in each stopped worker; had the teardown left anything of them
  // behind, a hundred workers would leave well over a hundred MiB.
  assertBounded(t, out, 48 * MiB, '100 workers');
});
