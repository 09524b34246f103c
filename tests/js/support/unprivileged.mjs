// Children that run as the unprivileged user 65534, for tests of what a user may not read. When the
// tests run as root (as in CI) permission bits mean nothing to this process, so such a child is started
// through setpriv. The checkout itself may lie below a folder that user cannot search, so the child loads
// a copy of the loader and of the native module made in a folder everyone can read.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(import.meta.url);
const loader = require.resolve('../../../lib/index.cjs');
const DROP = ['--reuid=65534', '--regid=65534', '--clear-groups'];

const asRoot = () => typeof process.getuid === 'function' && process.getuid() === 0;

let copy;
/** The loader and native module copied where user 65534 can read them; made once per process. */
function readableCopy() {
  if (copy) return copy;
  const native = process.env.TESSALY_NATIVE_PATH ?? path.join(path.dirname(loader), '..', 'build', 'Release', 'tessaly.node');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-module-'));
  // The whole lib/ folder: the loader requires the JavaScript classes that sit beside it.
  fs.cpSync(path.dirname(loader), path.join(folder, 'lib'), { recursive: true });
  fs.mkdirSync(path.join(folder, 'build', 'Release'), { recursive: true });
  fs.copyFileSync(native, path.join(folder, 'build', 'Release', 'tessaly.node'));
  makeReadable(folder);
  process.once('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
  copy = { entry: path.join(folder, 'lib', 'index.cjs'), native: path.join(folder, 'build', 'Release', 'tessaly.node') };
  return copy;
}

/** Folders searchable and files readable by everyone, below and including `top`. */
function makeReadable(top) {
  fs.chmodSync(top, 0o755);
  for (const entry of fs.readdirSync(top, { withFileTypes: true })) {
    const full = path.join(top, entry.name);
    if (entry.isDirectory()) makeReadable(full);
    else fs.chmodSync(full, 0o755);
  }
}

/** Why no child can be started as user 65534 here, or null when it can (or when this process is no root). */
export function unprivilegedUnavailable() {
  if (typeof process.getuid !== 'function') return 'no user ids on this platform';
  if (!asRoot()) return null;
  // The Node.js of this run must be one that user can start: under an emulator it is a launcher that
  // may lie in the checkout, below a folder only its owner can search.
  const node = spawnSync('setpriv', [...DROP, process.execPath, '-e', '0'], { env: unprivilegedEnv() });
  if (node.error) return `setpriv cannot be started (${node.error.code ?? node.error.message})`;
  if (node.status !== 0) {
    return `user 65534 cannot start this run's Node.js (${process.execPath}): ${String(node.stderr).trim().split('\n')[0]}`;
  }
  const { entry } = readableCopy();
  const probe = spawnSync('setpriv', [...DROP, process.execPath, '-e', 'require(process.argv[1])', entry], {
    env: unprivilegedEnv(),
  });
  if (probe.error) return `setpriv cannot be started (${probe.error.code ?? probe.error.message})`;
  // setpriv is there, so a child that cannot load the module is a fault of the copy made for it, never a
  // reason to leave the permission tests out.
  if (probe.status !== 0) {
    throw new Error(`a child as user 65534 could not load the module from ${entry}:\n${probe.stderr}`);
  }
  return null;
}

/** The package entry such a child requires: the checkout's own when no user change is needed. */
export function unprivilegedEntry() {
  return asRoot() ? readableCopy().entry : loader;
}

let children;
/** The folder of child programs, copied once where user 65534 can read it when this process is root. */
export function unprivilegedChildren(folder) {
  if (!asRoot()) return folder;
  if (children) return children;
  children = path.join(path.dirname(path.dirname(readableCopy().entry)), 'children');
  fs.cpSync(folder, children, { recursive: true });
  fs.chmodSync(children, 0o755);
  for (const name of fs.readdirSync(children)) fs.chmodSync(path.join(children, name), 0o644);
  return children;
}

/** The environment for such a child: the native module it loads is the readable copy. */
export function unprivilegedEnv(extra = {}) {
  if (!asRoot()) return { ...process.env, ...extra };
  return { ...process.env, ...extra, TESSALY_NATIVE_PATH: readableCopy().native };
}

/** `command` prefixed so that it runs as user 65534 when this process is root. */
export function unprivilegedCommand(command) {
  return asRoot() ? ['setpriv', ...DROP, ...command] : command;
}
