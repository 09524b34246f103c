// Per-call cost at the boundary: a few of the module's methods next to the smallest Node-API functions
// (bench/c/empty.c, compiled here with the system C compiler against node-api-headers; no node-gyp).
//
//   node bench/overhead.mjs [--runs N] [--calls N]
//
// Each figure is the median over N rounds (default 7) of a loop of --calls calls (default 1,000,000),
// in nanoseconds per call, the loop itself included. Garbage of one round is collected before the next.
import path from 'node:path';
import { compileC, elementJsonFiles, fmt, loadModule, machine, option, repoDir, require, table, timeMs, workspace } from './common.mjs';

const runs = Math.max(3, Number(option('runs', '7')));
const calls = Math.max(1000, Number(option('calls', '1000000')));

const headers = path.join(path.dirname(require.resolve('node-api-headers/package.json')), 'include');
const addonPath = compileC('empty.c', 'empty.node', ['-shared', '-fPIC', `-I${headers}`]);
const empty = require(addonPath);
const { Uri, ElementJsonFileReference } = loadModule();

/** One reference of the medium preset, reached the way a host reaches it. */
function someReference() {
  for (const file of elementJsonFiles(workspace('medium').root)) {
    const [ref] = ElementJsonFileReference.findAll(file);
    if (ref) return ref;
  }
  throw new Error('no element entry in the medium preset');
}

const thing = empty.Thing.make();
const uri = Uri.file('/ws/app/entry');
const ref = someReference();
let sink = 0;
const cases = [
  ['empty Node-API function (no Node-API call)', () => { for (let i = 0; i < calls; i++) empty.empty(); }],
  ['+ napi_get_cb_info', () => { for (let i = 0; i < calls; i++) empty.cbInfo(i); }],
  ['+ napi_unwrap of the receiver (method)', () => { for (let i = 0; i < calls; i++) thing.unwrapThis(); }],
  ['napi_get_cb_info + napi_create_uint32 (method)', () => { for (let i = 0; i < calls; i++) sink += thing.number(); }],
  ['napi_create_object', () => { for (let i = 0; i < calls; i++) empty.object(); }],
  ['new wrapped instance (napi_new_instance + napi_wrap with finalizer)', () => { for (let i = 0; i < calls; i++) empty.Thing.make(); }],
  ['`Uri.prototype.scheme` (getter)', () => { for (let i = 0; i < calls; i++) sink += uri.scheme.length; }],
  ['`ElementJsonFileReference.prototype.getNameStart`', () => { for (let i = 0; i < calls; i++) sink += ref.getNameStart(); }],
  ['`ElementJsonFileReference.prototype.toEtsFormat`', () => { for (let i = 0; i < calls; i++) sink += ref.toEtsFormat().length; }],
  ["`Uri.file('/ws/app/entry')`", () => { for (let i = 0; i < calls; i++) Uri.file('/ws/app/entry'); }],
];

const results = [];
for (const [name, loop] of cases) {
  results.push([name, ((await timeMs(loop, { runs, warmup: 1 })) * 1e6) / calls]);
}
if (sink === 0.5) console.log('');

const floor = results[0][1];
console.log('### Per-call overhead at the Node-API boundary\n');
console.log(table(['call', 'ns per call', '× empty function'], results.map(([n, ns]) => [n, ns.toFixed(1), fmt.ratio(ns / floor)])));
console.log(`\n${runs} rounds of ${fmt.int(calls)} calls; ${machine()}; addon: ${path.relative(repoDir, addonPath)}.`);
