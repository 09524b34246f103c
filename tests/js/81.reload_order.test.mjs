// Overlapping reloads of one instance (Project, Module, ElementJsonFile): the reload begun latest wins,
// whatever order the reads complete in, and an instance never goes back to an older read.
//
// The races are set up without relying on timing for their outcome: the JavaScript thread is blocked
// (not spinning: the thread pool goes on meanwhile) so that a read queued before is done while its
// completion waits for the thread, and a read meant to be still running reads a large file. Every
// outcome asserted here is the same whichever way a race goes; the set-up only makes the order that
// shows a fault the likely one.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import tessaly from './support/load.mjs';
import { withTree } from './support/workspace.mjs';
import { windows } from './support/platform.mjs';

const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory, ElementJsonFile, Uri } =
  tessaly;

const sanitized = /libasan/.test(process.env.LD_PRELOAD ?? '');
/** Blocks the JavaScript thread for `ms` milliseconds while the thread pool runs. */
const block = (ms) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
/** Long enough for the pool to have read a small file: its completion is then waiting for this thread. */
const readDoneMs = sanitized ? 300 : 60;
/** Long enough for the pool to have opened a file it was asked to read (a large one: still reading). */
const readStartedMs = sanitized ? 20 : 5;
/** The padding of a file whose read is still running when the next reload begins. */
const largePad = 32 << 20;

// Every version of a file names itself first, so what an instance shows is told by its first bytes.
const tagOf = (text) => /^\{ "tag": "(\w+)"/.exec(text)?.[1] ?? `untagged text of ${text.length} bytes`;
const project = (tag, pad = 0) => `{ "tag": "${tag}", "app": {}, "modules": [], "pad": "${'p'.repeat(pad)}" }`;
const module = (tag, pad = 0) =>
  `{ "tag": "${tag}", "name": "entry", "targets": [{ "name": "default" }], "pad": "${'p'.repeat(pad)}" }`;
const element = (tag, pad = 0) => `{ "tag": "${tag}", "string": [{ "name": "a", "value": "${'p'.repeat(pad)}" }] }`;

const PROJECT_FILE = 'app/build-profile.json5';
const MODULE_FILE = 'app/entry/build-profile.json5';
const ELEMENT_FILE = 'app/entry/src/main/resources/base/element/string.json';

function open(root) {
  const detector = ProjectDetector.create(Uri.file(root).toString());
  const p = Project.create(detector, `${root}/app`);
  const m = Module.create(p, `${root}/app/entry`);
  const directory = ResourceDirectory.findAll(Resource.findAll(Product.findAll(m)[0])[0])[0];
  const f = ElementJsonFile.create(ElementDirectory.from(directory), `${root}/${ELEMENT_FILE}`);
  return { project: p, module: m, element: f };
}

// The three classes that reload in place: the file each reads, its versions, how to reach the instance
// and what it shows; `broken` is a version that does not qualify (null where every read is taken).
const classes = [
  { Class: Project, key: 'project', file: PROJECT_FILE, version: project, shows: (x) => x.getBuildProfileContent(),
    broken: '{ "tag": "broken", "app": [] }' },
  { Class: Module, key: 'module', file: MODULE_FILE, version: module, shows: (x) => x.getBuildProfileContent(),
    broken: '{ "tag": "broken", "name": "entry" }' },
  { Class: ElementJsonFile, key: 'element', file: ELEMENT_FILE, version: element, shows: (x) => x.getContent(),
    broken: null },
];

// The race shapes, as steps run in order; each starts from "v0" and names the version the instance
// must show once every promise has settled:
//   write(tag, pad)  the file replaced as a whole by that version (a read already running keeps reading
//                    the file it opened); write('broken') by the class's version that does not qualify
//   later            a reloadAsync begun (its promise must resolve with undefined)
//   now              a reload
//   wait(ms)         the JavaScript thread blocked that long
//   shows(tag)       the version the instance shows at this point
const write = (tag, pad = 0) => ({ write: tag, pad });
const later = { later: true };
const now = { now: true };
const wait = (ms) => ({ wait: ms });
const shows = (tag) => ({ shows: tag });
const readDone = wait(readDoneMs);
const readStarted = wait(readStartedMs);

/**
 * Replaces `target` as a whole by `text`, leaving a read that has it open on the file it opened. Here a
 * new file is renamed over it. Wine refuses to rename over a file that any handle holds open, whatever
 * that handle shares (the module's reads share read, write and delete), so on Windows the file being
 * read is first moved aside to `<target>.<step>.old`, and the new file then takes its name.
 */
function replaceWhole(target, text, step) {
  const next = `${target}.${step}`;
  fs.writeFileSync(next, text);
  if (windows) fs.renameSync(target, `${target}.${step}.old`);
  fs.renameSync(next, target);
}

const shapes = [
  ['reloadAsync read, then reload before its completion', [write('v1'), later, readDone, write('v2'), now, shows('v2')], 'v2'],
  ['reload while a reloadAsync is still reading',
    [write('v1', largePad), later, readStarted, write('v2'), now, shows('v2')], 'v2'],
  ['two reloadAsync, the later one completing first', [write('v1', largePad), later, readStarted, write('v2'), later], 'v2'],
  ['two reloadAsync completing in the order they began, in one turn',
    [write('v1'), later, readDone, write('v2'), later, readDone], 'v2'],
  // What the earlier reload read is newer than what is shown, and nothing newer was taken.
  ['a reload that reads a file that does not qualify holds no earlier reloadAsync back',
    [write('v1'), later, readDone, write('broken'), now, shows('v0')], 'v1'],
  ['a reload that reads a file that does not qualify lets no older reloadAsync in',
    [write('v1'), later, readDone, write('v2'), now, write('broken'), now, shows('v2')], 'v2'],
];

for (const [name, steps, expected] of shapes) {
  for (const subject of classes) {
    const { Class, key, file, version, shows: text, broken } = subject;
    if (broken === null && steps.some((step) => step.write === 'broken')) continue;
    test(`${Class.name}: ${name}`, async (t) => {
      await withTree({
        [PROJECT_FILE]: project('v0'),
        [MODULE_FILE]: module('v0'),
        [ELEMENT_FILE]: element('v0'),
      }, async (tree) => {
        const x = open(tree.root)[key];
        const target = tree.path(file);
        const shown = () => tagOf(text(x));
        assert.equal(shown(), 'v0');
        const pending = [];
        const settled = [];
        for (const [i, step] of steps.entries()) {
          if (step.write) {
            replaceWhole(target, step.write === 'broken' ? broken : version(step.write, step.pad), i);
          } else if (step.later) {
            const nth = pending.length;
            pending.push(Class.reloadAsync(x).then((value) => {
              settled.push(nth);
              return value;
            }));
          } else if (step.now) {
            Class.reload(x);
          } else if (step.wait) {
            block(step.wait);
          } else {
            assert.equal(shown(), step.shows, `after step ${i}`);
          }
        }
        assert.deepEqual(await Promise.all(pending), pending.map(() => undefined));
        if (pending.length > 1) t.diagnostic(`reloadAsync settled in the order ${settled.join(', ')}`);
        assert.equal(shown(), expected);
        // One whole read of that version.
        assert.equal(text(x), version(expected));
      });
    });
  }
}
