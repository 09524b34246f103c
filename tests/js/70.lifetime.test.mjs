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
import { chainSource, entry, scaled, writeSmallWorkspace } from './support/stress.mjs';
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

// Full collections until finalizers have had their turns. Each round first ends the current job, so
// objects that a WeakRef handed out during it are no longer held for it, lets queued finalizers run,
// and then collects.
const settleSource = `
  const settle = async (rounds = 12) => {
    for (let i = 0; i < rounds; i++) {
      await new Promise((resolve) => setImmediate(resolve));
      globalThis.gc();
    }
  };
  // Runs round(offset, n) over total iterations in rounds of chunk, collecting after each; gives the
  // resident memory after the first tenth and at the end.
  const measure = async (total, chunk, round) => {
    let before = 0;
    for (let made = 0; made < total; made += chunk) {
      round(made, Math.min(chunk, total - made));
      await settle(2);
      if (before === 0 && made + chunk >= total / 10) before = process.memoryUsage().rss;
    }
    await settle();
    return { before, after: process.memoryUsage().rss };
  };
`;

function smallWorkspace(t) {
  const root = fs.mkdtempSync(path.join(fs.realpathSync(os.tmpdir()), 'tessaly-life-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const { entriesPerChain } = writeSmallWorkspace(root);
  return { root, uri: tessaly.Uri.file(root).toString(), entriesPerChain };
}

test('a million Uri objects made and dropped give their memory back', (t) => {
  const total = scaled(1_000_000, 100_000);
  const { value: out } = runChild(`
    ${settleSource}
    const { Uri } = tessaly;
    let checksum = 0;
    const memory = await measure(${total}, 10000, (offset, n) => {
      for (let i = 0; i < n; i++) {
        const uri = Uri.file('/ws/app/entry/src/main/resources/' + (offset + i));
        checksum += uri.fsPath.length;
        if (i % 8 === 0) checksum += Uri.dirname(uri).toString().length + Uri.parse(uri.toString()).path.length;
      }
    });
    emit({ ...memory, checksum });
  `, { flags: ['--expose-gc'] });
  assert.ok(out.checksum > total * 30, 'the objects were used');
  assertBounded(t, out, 32 * MiB, `${total} Uris`);
});

test('a hundred thousand chains from detector to element reference made and dropped give their memory back', (t) => {
  const ws = smallWorkspace(t);
  const total = scaled(100_000, 5_000);
  const { value: out } = runChild(`
    ${settleSource}
    ${chainSource}
    let found = 0;
    let parentsUsable = true;
    const memory = await measure(${total}, 1000, (offset, n) => {
      for (let i = 0; i < n; i++) {
        const refs = chain(${JSON.stringify(ws.uri)});
        found += refs.length;
        if (i % 64 === 0) parentsUsable &&= refs[0].getElementJsonFile().getElementDirectory().getUri().fsPath.length > 0;
      }
    });
    emit({ ...memory, found, parentsUsable });
  `, { flags: ['--expose-gc'], guardMs: 600_000 });
  assert.equal(out.found, total * ws.entriesPerChain);
  assert.equal(out.parentsUsable, true);
  assertBounded(t, out, 32 * MiB, `${total} chains`);
});

test('an element reference keeps its whole ancestry alive, and lets it go when it is dropped', (t) => {
  const ws = smallWorkspace(t);
  const { value: out } = runChild(`
    ${settleSource}
    ${chainSource}
    const names = ['ElementJsonFile', 'ElementDirectory', 'ResourceDirectory', 'Resource', 'Product', 'Module',
                   'Project', 'ProjectDetector'];
    const getters = ['getElementJsonFile', 'getElementDirectory', 'getResourceDirectory', 'getResource', 'getProduct',
                     'getModule', 'getProject', 'getProjectDetector'];
    let leaf = null;
    const weak = [];
    // Everything but the last reference of the chain is dropped when this function returns.
    (() => {
      const refs = chain(${JSON.stringify(ws.uri)});
      leaf = refs.at(-1);
      let object = leaf;
      for (const getter of getters) {
        object = object[getter]();
        weak.push(new WeakRef(object));
      }
    })();
    await settle();

    const whileHeld = (() => {
      const alive = weak.map((w) => w.deref() !== undefined);
      // Walk up again: every parent getter gives the very object that was there before, still usable.
      let object = leaf;
      const same = [];
      for (let i = 0; i < getters.length; i++) {
        object = object[getters[i]]();
        same.push(object === weak[i].deref() && object.constructor.name === names[i]);
      }
      return {
        alive, same,
        workspace: object.getWorkspaceFolder().fsPath,
        fileText: leaf.getElementJsonFile().getContent().length > 0,
        moduleName: leaf.getElementJsonFile().getElementDirectory().getResourceDirectory().getResource()
          .getProduct().getModule().getModuleName(),
        ets: leaf.toEtsFormat(),
      };
    })();

    leaf = null;
    let rounds = 0;
    while (weak.some((w) => w.deref() !== undefined) && rounds < 200) {
      await settle(1);
      rounds++;
    }
    emit({ whileHeld, collected: weak.map((w) => w.deref() === undefined) });
  `, { flags: ['--expose-gc'] });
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
  const workerSource = `
    const { parentPort, workerData } = require('node:worker_threads');
    const tessaly = require(${JSON.stringify(entry)});
    ${chainSource}
    // Objects alive when the thread is stopped: the environment's teardown must free them all.
    const kept = [];
    for (let i = 0; i < workerData.keep; i++) kept.push(tessaly.Uri.file('/kept/' + i));
    for (let rounds = 1; ; rounds++) {
      const refs = chain(workerData.uri);
      kept.push(refs[rounds % refs.length]);
      if (rounds === workerData.reportAfter) parentPort.postMessage({ refs: refs.length });
    }
  `;
  const { value: out } = runChild(`
    ${settleSource}
    ${chainSource}
    const { Worker } = require('node:worker_threads');
    const source = ${JSON.stringify(workerSource)};
    // Each worker is stopped right after its report, so while its loop runs, mostly inside a native call.
    const runOne = (index) => new Promise((resolve, reject) => {
      const worker = new Worker(source, {
        eval: true,
        workerData: { uri: ${JSON.stringify(ws.uri)}, keep: 20000, reportAfter: 1 + (index % 4) },
      });
      let report = null;
      worker.once('message', (message) => {
        report = message;
        worker.terminate();
      });
      worker.once('error', reject);
      worker.once('exit', () => (report ? resolve(report) : reject(new Error('worker ended without a report'))));
    });
    const runMany = async (count) => {
      const reports = [];
      for (let start = 0; start < count; start += 4) {
        const batch = [];
        for (let i = start; i < Math.min(count, start + 4); i++) batch.push(runOne(i));
        reports.push(...(await Promise.all(batch)));
      }
      return reports;
    };

    await runMany(8);
    await settle();
    const before = process.memoryUsage().rss;
    const reports = await runMany(100);
    await settle();
    const after = process.memoryUsage().rss;

    // This thread's own module and objects are untouched.
    const detector = tessaly.ProjectDetector.create(${JSON.stringify(ws.uri)});
    const [project] = tessaly.Project.findAll(detector);
    emit({
      before, after,
      reports: reports.map((r) => r.refs),
      sameDetector: project.getProjectDetector() === detector,
      projectPath: project.getUri().fsPath,
      refs: chain(${JSON.stringify(ws.uri)}).map((ref) => ref.toJsonFormat()),
      uri: tessaly.Uri.file('/after/workers').toString(),
    });
  `, { flags: ['--expose-gc'], guardMs: 600_000 });
  assert.deepEqual(out.reports, Array(100).fill(ws.entriesPerChain));
  assert.equal(out.sameDetector, true);
  assert.equal(out.projectPath, path.join(ws.root, 'app'));
  assert.deepEqual(out.refs, ['$string:app_name', '$string:desc', '$string:app_name', '$string:desc']);
  assert.equal(out.uri, 'file:///after/workers');
  // Twenty thousand objects were alive in each stopped worker; had the teardown left anything of them
  // behind, a hundred workers would leave well over a hundred MiB.
  assertBounded(t, out, 48 * MiB, '100 workers');
});
