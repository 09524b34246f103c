// The prebuilt binary that `npm pack` puts into the package (prepack), and its removal afterwards:
//
//   node scripts/build-prebuilt.mjs           builds prebuilds/linux-x64/tessaly.node and checks it
//   node scripts/build-prebuilt.mjs --clean   (postpack) removes prebuilds/
//
// The binary is built with -DTESSALY_PORTABLE=ON in build/portable (static libstdc++ and libgcc, glibc
// symbol versions of 2.28 at most, stripped) and checked by scripts/check-portable.mjs. It is made only
// on linux-x64, the one target; elsewhere the package is packed without one and installs build from
// source. The checkout keeps no prebuilt binary, and should one be left behind (an interrupted pack),
// the loader of a git checkout takes build/Release first, so its tests always load the module built from
// the sources in the tree. The packaging test packs a private copy of the tree, never the checkout.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const prebuilds = path.join(root, 'prebuilds');
fs.rmSync(prebuilds, { recursive: true, force: true });
if (process.argv.includes('--clean')) process.exit(0);

if (process.platform !== 'linux' || process.arch !== 'x64') {
  console.error(`build-prebuilt: no prebuilt binary is made on ${process.platform}-${process.arch} (only on linux-x64)`);
  process.exit(0);
}

function run(script, args, env = {}) {
  const result = spawnSync(process.execPath, [path.join(root, 'scripts', script), ...args], {
    cwd: root,
    // npm pack --json prints its JSON on stdout: everything of the build goes to stderr.
    stdio: ['ignore', 2, 2],
    env: { ...process.env, ...env },
  });
  if (result.status !== 0) {
    console.error(`build-prebuilt: ${script} failed`);
    process.exit(1);
  }
}

const buildDir = path.join(root, 'build', 'portable');
run('build.mjs', ['-DTESSALY_PORTABLE=ON'], { TESSALY_BUILD_DIR: buildDir });
run('check-portable.mjs', [path.join(buildDir, 'tessaly.node')]);
const target = path.join(prebuilds, 'linux-x64');
fs.mkdirSync(target, { recursive: true });
fs.copyFileSync(path.join(buildDir, 'tessaly.node'), path.join(target, 'tessaly.node'));
