// Lifetime under load: objects made and dropped by the million give their memory back, a child keeps
// its whole ancestry alive and lets it go when it goes itself, and worker threads that are terminated
// in the middle of their work leave the main thread's module working.
//
// The memory tests run in child processes with --expose-gc. They work in equal rounds with full
// collections between them and compare resident memory once the first tenth of the run has brought it
// to its working level with resident memory at the end: a leak keeps growing over the other nine
// tenths, a working level does not. The slack is generous, and nothing is timed. Iteration counts
// follow TESSALY_STRESS_SCALE, and those whose iterations walk a workspace on disk are smaller still
// under Wine (scaled and scaledWalks in support/stress.mjs).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import tessaly from './support/load.mjs';
import { scaled, scaledWalks, scratch, writeSmallWorkspace } from './support/stress.mjs';
import { runChild } from './support/child.mjs';
import { memoryUnchecked } from './support/emulation.mjs';
import { generateWorkspace, PRESETS } from '../../bench/make-workspace.mjs';

const MiB = 1 << 20;
// Under the sanitizer runtime resident memory says little: freed memory stays in its quarantine (a
// quarter of a GiB) and every allocation is padded. There its leak checker watches native memory, and
// the resident figures are only reported.
const sanitized = /libasan/.test(process.env.LD_PRELOAD ?? '');

function assertBounded(t, out, limit, what) {
  const growth = out.after - out.before;
  t.diagnostic(`${what}: resident ${(out.before / MiB).toFixed(1)} -> ${(out.after / MiB).toFixed(1)} MiB`);
  if (sanitized || memoryUnchecked(t)) return;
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
  const total = scaledWalks(100_000, 5_000);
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
  assert.deepEqual(out.whileHeld.ownKeys, all(0));
  assert.equal(out.whileHeld.workspace, ws.root);
  assert.equal(out.whileHeld.fileText, true);
  assert.equal(out.whileHeld.moduleName, 'entry');
  assert.equal(out.whileHeld.ets, 'app.string.desc');
  assert.deepEqual(out.collected, all(true), 'once the reference is gone its ancestors are collected too');
  // The whole chain goes in the first collection after the reference is dropped, not a level at a time.
  assert.equal(out.rounds, 1, `${out.rounds} collections`);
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

function heavyProfile(t) {
  const root = fs.mkdtempSync(path.join(fs.realpathSync(os.tmpdir()), 'tessaly-heavy-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  // One project whose build profile is a megabyte of values: only the native side holds it, behind a
  // wrapper of a few bytes, so the collector learns of it only when the module reports it.
  const extra = Array.from({ length: 30000 }, (_, i) => `"value number ${i} ${"x".repeat(24)}"`).join(',');
  const file = path.join(root, 'app', 'build-profile.json5');
  fs.mkdirSync(path.join(root, 'app'), { recursive: true });
  fs.writeFileSync(file, `{ app: {}, modules: [], extra: [${extra}] }`);
  assert.ok(fs.statSync(file).size > 1 << 20);
  return { uri: tessaly.Uri.file(root).toString(), file };
}

test('a thousand Project.findAll on a 1 MB build profile, a turn of the event loop apart, stay near one request', (t) => {
  const { uri } = heavyProfile(t);
  const { value: out } = runChild('lifetime_heavy_profile.cjs', { input: { uri, total: scaled(1000, 100) } });
  assert.equal(out.projects, 1);
  const mib = (bytes) => `${(bytes / MiB).toFixed(0)} MiB`;
  t.diagnostic(`resident after one request ${mib(out.one)}, peak ${mib(out.firstHalf)} over the first half, ${mib(out.peak)} in all`);
  if (sanitized || memoryUnchecked(t)) return;
  // Each read of the unchanged profile shares the text and value of the project still alive, so the
  // native memory of the dropped projects is one copy, whenever the collector finds them (before, each
  // kept a copy of its own until collected: 3 times one request).
  assert.ok(out.peak <= 2 * out.one, `peak ${mib(out.peak)}, one request ${mib(out.one)}`);
  assert.ok(out.peak <= out.firstHalf + 16 * MiB, `peak ${mib(out.peak)} after ${mib(out.firstHalf)} over the first half`);
});

test('Project.findAll on a 1 MB build profile that changes before every request stays bounded', (t) => {
  const { uri, file } = heavyProfile(t);
  const { value: out } = runChild('lifetime_heavy_profile.cjs', { input: { uri, total: scaled(300, 50), vary: file } });
  assert.equal(out.projects, 1);
  const mib = (bytes) => `${(bytes / MiB).toFixed(0)} MiB`;
  t.diagnostic(`resident after one request ${mib(out.one)}, peak ${mib(out.firstHalf)} over the first half, ${mib(out.peak)} in all`);
  if (sanitized || memoryUnchecked(t)) return;
  // Nothing is shared here: every project holds a text and value of its own, and the dropped ones go
  // as the collector finds them (a cache of reads that kept them alive would hold a copy per request).
  assert.ok(out.peak <= out.one + 128 * MiB, `peak ${mib(out.peak)}, one request ${mib(out.one)}`);
  assert.ok(out.peak <= out.firstHalf + 32 * MiB, `peak ${mib(out.peak)} after ${mib(out.firstHalf)} over the first half`);
});

test('three hundred requests back to back, without the event loop turning, stay near one request', (t) => {
  // A scratch folder: under emulation the host removes the tree, which Wine takes half a minute for.
  const dir = scratch('back');
  t.after(() => dir.cleanup());
  const root = dir.root;
  // The medium workspace of the benchmarks: 8 projects, a few thousand element files, 60,060 strings.
  generateWorkspace(root, { ...PRESETS.medium, preset: 'medium' });
  const total = scaledWalks(300, 30);
  const { value: out } = runChild('lifetime_back_to_back.cjs', {
    input: { uri: tessaly.Uri.file(root).toString(), total },
    guardMs: 600_000,
  });
  assert.ok(out.strings > 10000, `${out.strings} string entries`);
  assert.equal(out.same, true);
  const mib = (bytes) => `${(bytes / MiB).toFixed(0)} MiB`;
  t.diagnostic(`${total} requests: resident after one ${mib(out.one)}, peak ${mib(out.firstHalf)} over the first half, ${mib(out.peak)} in all`);
  if (sanitized || memoryUnchecked(t)) return;
  // Wrapped objects are finalized while the collector runs, not at the next turn of the loop that never
  // comes here, so the dropped requests give their native memory back as they go (before, each request
  // held its files' texts until the loop turned: 2.4 GB after 100 requests); and a child holds its
  // parent through a private field, so a dropped chain from the detector down goes in one collection
  // (with counted references it went one level a collection: 2.4 to 2.7 times one request). What stays
  // above one request is chiefly the engine's young generation grown to its full size (measured 1.9
  // times one request here).
  assert.ok(out.peak <= 2 * out.one, `peak ${mib(out.peak)}, one request ${mib(out.one)}`);
  assert.ok(out.peak <= out.firstHalf + 96 * MiB, `peak ${mib(out.peak)} after ${mib(out.firstHalf)} over the first half`);
});
