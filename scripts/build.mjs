// Configures and builds the native module with CMake (release build) into build/Release/tessaly.node.
// Extra CMake arguments may follow, e.g. `node scripts/build.mjs -DTESSALY_WERROR=ON`. This is also how
// an installed package is built from source where no platform package fits (the loader's error names
// the command).
//
// In a checkout the build folder is build/Release and later builds are incremental. When this package
// is installed into another project (it lies below a node_modules folder), the build runs in a scratch
// folder that is removed afterwards, so only build/Release/tessaly.node stays. TESSALY_BUILD_DIR names
// another build folder, which is kept.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const installed = root.split(path.sep).includes('node_modules');
const output = path.join(root, 'build', 'Release');
const buildDir = process.env.TESSALY_BUILD_DIR ?? (installed ? path.join(root, 'build', 'scratch') : output);
const extra = process.argv.slice(2);

// The command that runs this build, as the loader's error gives it: `npm run build` in a checkout, this
// script by its path in an installed package (which has no install script).
const again = installed ? `node "${path.join(root, 'scripts', 'build.mjs')}"` : 'npm run build';

function fail(lines) {
  console.error(['', ...lines.map((line) => `tessaly: ${line}`), ''].join('\n'));
  process.exit(1);
}

/** True when `command` can be started from PATH (or is a path to a program). */
function runs(command, args = ['--version']) {
  const probe = spawnSync(command, args, { stdio: 'ignore' });
  return !probe.error && probe.status === 0;
}

// What the build needs from the system, checked first so that a missing tool is named plainly rather
// than through a CMake or compiler error.
if (!runs('cmake')) {
  fail([
    'cannot build the native module: CMake (3.20 or newer) was not found on PATH.',
    'Install it, e.g. `sudo apt-get install cmake` on Debian/Ubuntu, `sudo dnf install cmake` on Fedora,',
    `\`apk add cmake\` on Alpine, or from https://cmake.org/download/, then run \`${again}\` again.`,
  ]);
}
const compilers = process.env.CXX ? [process.env.CXX] : ['c++', 'g++', 'clang++'];
if (!compilers.some((compiler) => runs(compiler))) {
  fail([
    `cannot build the native module: no C++20 compiler was found (tried ${compilers.join(', ')}${process.env.CXX ? ' from $CXX' : ' on PATH'}).`,
    'Install g++ 12 or newer, e.g. `sudo apt-get install g++` (or `build-essential`) on Debian/Ubuntu,',
    '`sudo dnf install gcc-c++` on Fedora, `apk add g++` on Alpine, or set CXX to the compiler,',
    `then run \`${again}\` again.`,
  ]);
}

// The C sources and headers. The Node-API headers come from their npm package; in a checkout it sits in
// ./node_modules, and once tessaly is installed into another project npm may hoist it next to tessaly or
// nest it, so it is found the way Node would find it from here. A checkout takes the tree-sitter sources
// from the tree-sitter packages (dev dependencies) found the same way; an installed package takes its
// own copy in vendor/ (see scripts/pack-vendor.mjs), never a tree-sitter package that the installing
// project may have of another version. CMake reports what cannot be found.
const require = createRequire(path.join(root, 'package.json'));
const vendored = fs.existsSync(path.join(root, 'vendor', 'tree-sitter', 'lib', 'src', 'lib.c'));
const packageFolders = {
  TESSALY_NODE_API_HEADERS_DIR: 'node-api-headers',
  ...(installed && vendored ? {} : { TESSALY_TREE_SITTER_DIR: 'tree-sitter', TESSALY_TREE_SITTER_JSON_DIR: 'tree-sitter-json' }),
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
  if (result.error) fail([`could not run ${command}: ${result.error.message}`]);
  if (result.status !== 0) {
    if (installed && !process.env.TESSALY_BUILD_DIR) fs.rmSync(buildDir, { recursive: true, force: true });
    if (installed) console.error('\ntessaly: the native module could not be built; see the messages above.\n');
    process.exit(result.status ?? 1);
  }
}

run('cmake', ['-S', root, '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release', ...extra]);
run('cmake', ['--build', buildDir, '--target', 'tessaly', '-j', String(Math.max(1, availableParallelism()))]);

if (path.resolve(buildDir) !== output && !process.env.TESSALY_BUILD_DIR) {
  fs.mkdirSync(output, { recursive: true });
  fs.copyFileSync(path.join(buildDir, 'tessaly.node'), path.join(output, 'tessaly.node'));
  fs.rmSync(buildDir, { recursive: true, force: true });
}
