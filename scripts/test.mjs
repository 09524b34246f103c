// Runs every test: the native unit tests (GoogleTest under CTest) and the JavaScript suite (node --test).
// The module is built first (incrementally: only what changed since the last build is compiled), so the
// JavaScript suite always runs against the sources in the tree. Fails when any step fails.
import { spawnSync } from 'node:child_process';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import { readdirSync } from 'node:fs';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const jobs = String(Math.max(1, availableParallelism()));
const nativeDir = path.join(root, 'build', 'native-tests');

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit', ...options });
  if (result.error) console.error(`tessaly: could not run ${command}: ${result.error.message}`);
  return result.status === 0;
}

let ok = run('node', ['scripts/build.mjs']);
const configured =
  run('cmake', ['-S', root, '-B', nativeDir, '-DCMAKE_BUILD_TYPE=Release', '-DTESSALY_TESTS=ON', '-DTESSALY_MODULE=OFF']) &&
  run('cmake', ['--build', nativeDir, '-j', jobs]);
ok = configured && run('ctest', ['--test-dir', nativeDir, '--output-on-failure', '-j', jobs]) && ok;

const jsDir = path.join(root, 'tests', 'js');
const files = readdirSync(jsDir)
  .filter((name) => name.endsWith('.test.mjs') || name.endsWith('.test.cjs'))
  .sort()
  .map((name) => path.join('tests', 'js', name));
ok = run('node', ['--test', '--test-concurrency=' + jobs, ...files]) && ok;

process.exit(ok ? 0 : 1);
