// Configures and builds the native module with CMake (release build) into build/Release/tessaly.node.
// Extra CMake arguments may follow, e.g. `node scripts/build.mjs -DTESSALY_WERROR=ON`.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = process.env.TESSALY_BUILD_DIR ?? path.join(root, 'build', 'Release');
const extra = process.argv.slice(2);

// The C sources and headers come from npm packages. In a checkout they sit in ./node_modules; once the
// package is installed into another project npm may hoist them next to it or nest them, so each one is
// found the way Node would find it from here. CMake reports a package that cannot be found.
const require = createRequire(path.join(root, 'package.json'));
const packageFolders = {
  TESSALY_NODE_API_HEADERS_DIR: 'node-api-headers',
  TESSALY_TREE_SITTER_DIR: 'tree-sitter',
  TESSALY_TREE_SITTER_JSON_DIR: 'tree-sitter-json',
};
for (const [variable, name] of Object.entries(packageFolders)) {
  if (extra.some((arg) => arg.startsWith(`-D${variable}=`))) continue;
  try {
    extra.unshift(`-D${variable}=${path.dirname(require.resolve(`${name}/package.json`))}`);
  } catch {
    // not installed: the CMake check names the missing folder
  }
}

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
