// Helpers for the stress and hostile-workspace tests: scaled counts, scratch folders for very large
// trees, a small complete workspace, and the environment for helper programs. Child processes that
// run the module are started by runChild (./child.mjs).
//
// TESSALY_STRESS_SCALE (a number, default 1) multiplies the iteration counts of the lifetime tests;
// the sanitizer run sets it below 1 because every native call costs several times more there, and so
// do the runs under an emulator. The sizes of hostile inputs (depths, entry counts, file sizes) are
// not scaled unless a test says so.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { emulator } from './emulation.mjs';
import { emulated, removeTree, tempBase } from './links.mjs';
import { unprivilegedUnavailable } from './unprivileged.mjs';

const factor = Number(process.env.TESSALY_STRESS_SCALE ?? '1');
export const stressScale = Number.isFinite(factor) && factor > 0 ? factor : 1;

/// `n` times the stress scale, rounded, and never below `min`.
export function scaled(n, min = 1) {
  return Math.max(min, Math.round(n * stressScale));
}

// Wine serves every file system call of a Windows program through its server process: a walk of a
// small workspace on disk takes some ninety times as long there as natively (the chains of the lifetime
// tests: 8.7 ms each, against 0.1 ms), where the module's own work costs about the same.
const walkScale = emulator === 'wine' ? 1 / 8 : 1;

/// `n`, the count of a loop whose every round walks a workspace on disk, as this run makes it: an
/// eighth under Wine, so that such a run checks the same code paths in minutes, not in a quarter of an
/// hour (the native run makes the full count).
export function diskRounds(n) {
  return Math.max(1, Math.round(n * walkScale));
}

/// scaled(n, min) for a test whose every iteration walks a workspace on disk (see diskRounds).
export function scaledWalks(n, min = 1) {
  return diskRounds(scaled(n, min));
}

const TMPFS_MAGIC = 0x01021994;

/// Whether `folder` is a writable tmpfs with at least `needBytes` free.
function roomyTmpfs(folder, needBytes) {
  try {
    fs.accessSync(folder, fs.constants.W_OK);
    const st = fs.statfsSync(folder);
    return st.type === TMPFS_MAGIC && st.bavail * st.bsize >= needBytes;
  } catch {
    return false;
  }
}

/// A fresh folder for a large fixture. Trees of a hundred thousand levels or a million entries are made
/// and removed several times faster in memory, so /dev/shm is used when it is a tmpfs with room to
/// spare; otherwise the system's temporary folder. `inMemory` tells which one it is. Where Windows is
/// emulated on a Linux host, the folder lies below Z:\tmp (support/links.mjs), where the host can make
/// such trees (Wine makes them a file at a time, several times slower) and removes them.
export function scratch(prefix, { needBytes = 64 << 20 } = {}) {
  const base = emulated ? tempBase() : roomyTmpfs('/dev/shm', needBytes * 2) ? '/dev/shm' : fs.realpathSync(os.tmpdir());
  const root = fs.mkdtempSync(path.join(base, `tessaly-${prefix}-`));
  return {
    root,
    inMemory: base === '/dev/shm',
    path: (...parts) => path.join(root, ...parts),
    cleanup() {
      if (emulated) {
        removeTree(root, { links: true });
        return;
      }
      openUp(root);
      spawnSync('rm', ['-rf', '--', root], { env: plainEnv() });
      fs.rmSync(root, { recursive: true, force: true });
    },
  };
}

/// Gives back search and read access below `folder`, so that locked folders can be removed.
function openUp(folder) {
  let entries;
  try {
    fs.chmodSync(folder, 0o755);
    entries = fs.readdirSync(folder, { withFileTypes: true });
  } catch {
    return;
  }
  for (const e of entries) if (e.isDirectory()) openUp(path.join(folder, e.name));
}

/// The environment for helper programs that never load the module (rm, mkfifo, the fixture builders
/// among the child programs): without the sanitizer runtime that the sanitizer run preloads into every
/// process, which those programs do not need.
export function plainEnv() {
  const env = { ...process.env };
  delete env.LD_PRELOAD;
  return env;
}

/// The files of a small complete workspace below `root`: one project, one module with the target
/// "default", two resource directories (base, en_US) each with an element file of two entries.
export function writeSmallWorkspace(root) {
  const files = {
    'app/build-profile.json5': "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }] }\n",
    'app/entry/build-profile.json5': "{ name: 'entry', targets: [{ name: 'default' }] }\n",
    'app/entry/src/main/resources/base/element/string.json':
      '{"string":[{"name":"app_name","value":"Tessaly"},{"name":"desc","value":"d\u00e9j\u00e0"}]}\n',
    'app/entry/src/main/resources/en_US/element/string.json':
      '{"string":[{"name":"app_name","value":"Tessaly"},{"name":"desc","value":"already"}]}\n',
  };
  for (const [relative, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, relative)), { recursive: true });
    fs.writeFileSync(path.join(root, relative), text);
  }
  return { entriesPerChain: 4 };
}

/// Whether a child can be started as the unprivileged user 65534 here; a reason when it cannot.
export { unprivilegedUnavailable };

