// Configures and builds the native module with CMake (release build) into build/Release/tessaly.node.
// Extra CMake arguments may follow, e.g. `node scripts/build.mjs -DTESSALY_WERROR=ON`.
import { spawnSync } from 'node:child_process';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = process.env.TESSALY_BUILD_DIR ?? path.join(root, 'build', 'Release');
const extra = process.argv.slice(2);

function run(command, args) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit' });
  if (result.error) {
    console.error(`tessaly: could not run ${command}: ${result.error.message}`);
    process.exit(1);
  }
  if (result.status !== 0) process.exit(result.status ?? 1);
}

run('cmake', ['-S', root, '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release', ...extra]);
run('cmake', ['--build', buildDir, '--target', 'tessaly', '-j', String(Math.max(1, availableParallelism()))]);
