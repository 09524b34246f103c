// Runs every benchmark stage in this folder, one after the other, each in its own Node.js process, in
// name order. A stage is a bench/*.mjs file other than this one; common.mjs, the workspace generator
// make-workspace.mjs, make-app-workspace.mjs and names beginning with "_" are helpers, not stages. `npm run bench [-- name ...]` runs only the named stages.
// A stage that fails is reported and the others still run; the exit code is 1 when any failed.
import { spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const HELPERS = new Set(['run.mjs', 'common.mjs', 'make-workspace.mjs', 'make-app-workspace.mjs']);
const wanted = process.argv.slice(2).map((name) => name.replace(/\.mjs$/, ''));
const stages = readdirSync(here)
  .filter((name) => name.endsWith('.mjs') && !HELPERS.has(name) && !name.startsWith('_'))
  .map((name) => name.slice(0, -'.mjs'.length))
  .filter((name) => wanted.length === 0 || wanted.includes(name))
  .sort();

if (stages.length === 0) {
  console.error(`bench: no stage${wanted.length ? ` named ${wanted.join(', ')}` : ''} in ${here}`);
  process.exit(1);
}

const failed = [];
for (const stage of stages) {
  console.log(`\n== ${stage}`);
  const result = spawnSync(process.execPath, [path.join(here, `${stage}.mjs`)], { stdio: 'inherit' });
  if (result.status !== 0) failed.push(`${stage} (${result.signal ?? `exit ${result.status}`})`);
}
if (failed.length > 0) {
  console.error(`\nbench: failed: ${failed.join(', ')}`);
  process.exit(1);
}
