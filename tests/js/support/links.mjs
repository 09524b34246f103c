// Links for the test fixtures, made the way each system can make them:
// - Linux: fs.symlinkSync, with the target text as given.
// - Windows: a symbolic link where the system allows it, else a junction for a folder.
// - Windows emulated by Wine on a Linux host: Wine's own fs.symlinkSync reports success and makes
//   nothing, and junctions are refused, so the host makes the link: its /bin/sh runs ln, started through
//   cmd.exe (Node.js cannot start a host program itself: it puts its children in a job object, which a
//   host program cannot join). The host sees drive Z: as its root, so the link must lie below Z:;
//   `tempBase()` is Z:\tmp there, whose host path is /tmp.
//
// What Wine shows of a host link: a link to a folder is a reparse point without a tag, which the module
// takes as a link; a link to a file is a plain file (read through); a link to nothing is not listed at
// all. A folder holding links cannot be removed by Wine, so `removeTree` has the host remove it.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const windows = process.platform === 'win32';

/** True where Windows is emulated on a Linux host whose programs can be started (drive Z: is its root). */
export const emulated = windows && fs.existsSync('Z:\\bin\\sh') && fs.existsSync('Z:\\bin\\ln');

/**
 * The folder to make fixture trees in (real path, so links inside it compare equal): the system's
 * temporary folder, or under emulation Z:\tmp, where the host can make links.
 */
export function tempBase() {
  return fs.realpathSync(emulated ? 'Z:\\tmp' : os.tmpdir());
}

/** The host's path of `windowsPath`, which must lie on drive Z: (the host's root). */
export function hostPath(windowsPath) {
  if (!/^[zZ]:(\\|$)/.test(windowsPath)) throw new RangeError(`${windowsPath} is not on drive Z:, so the host cannot reach it`);
  return windowsPath.slice(2).replaceAll('\\', '/') || '/';
}

/** Waits up to `ms` milliseconds for `done()` to hold, checking every 20 ms; gives its last value. */
export function settle(done, ms = 10_000) {
  const until = Date.now() + ms;
  const pause = new Int32Array(new SharedArrayBuffer(4));
  while (!done() && Date.now() < until) Atomics.wait(pause, 0, 0, 20);
  return done();
}

let hostFolder = null;
let hostRuns = 0;

/** A folder of this process below Z:\tmp with the host's sh in it, removed when the process exits. */
function hostShell() {
  if (hostFolder === null) {
    hostFolder = fs.mkdtempSync('Z:\\tmp\\tessaly-host-');
    // cmd.exe starts a program by a name with an extension only.
    fs.copyFileSync('Z:\\bin\\sh', path.join(hostFolder, 'sh.exe'));
    const folder = hostFolder;
    process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
  }
  return hostFolder;
}

const shellQuote = (text) => `'${text.replaceAll("'", "'\\''")}'`;

/**
 * Runs the host's program `name` (looked up on the host's PATH) with `args` under emulation, and waits
 * until it has ended: cmd.exe does not wait for a host program, so the host's shell writes the exit
 * status to a file once the program is done. Gives that status.
 */
export function runOnHost(name, args) {
  if (!emulated) throw new Error('host programs can be started only where Windows is emulated on a Linux host');
  const folder = hostShell();
  const marker = path.join(folder, `status-${++hostRuns}`);
  const hostMarker = hostPath(marker);
  // No double quotes in the script: cmd.exe would see the end of the argument's quoting in them.
  const script = `${[name, ...args].map(shellQuote).join(' ')}; echo $? > ${shellQuote(hostMarker + '.tmp')} && mv ${shellQuote(hostMarker + '.tmp')} ${shellQuote(hostMarker)}`;
  spawnSync('cmd.exe', ['/c', path.join(folder, 'sh.exe'), '-c', script]);
  if (!settle(() => fs.existsSync(marker))) throw new Error(`the host did not run ${name} ${args.join(' ')}`);
  const status = Number(fs.readFileSync(marker, 'utf8'));
  fs.rmSync(marker, { force: true });
  return status;
}

/**
 * Makes `link` a link to `target` (text as a symbolic link holds it: absolute, or relative to the link's
 * folder; it need not exist). `type` ('file' or 'dir') is what the link is for on Windows, where a
 * symbolic link says it; by default what `target` is now, or a file when it does not exist.
 * Gives the link's path.
 */
export function symlink(target, link, { type } = {}) {
  if (!windows) {
    fs.symlinkSync(target, link);
    return link;
  }
  if (emulated) {
    const hostTarget = path.win32.isAbsolute(target) ? hostPath(path.win32.resolve(target)) : target.replaceAll('\\', '/');
    const status = runOnHost('ln', ['-sfn', '--', hostTarget, hostPath(link)]);
    if (status !== 0) throw new Error(`the host's ln could not make ${link} (status ${status})`);
    return link;
  }
  const resolved = path.resolve(path.dirname(link), target);
  const folder = type ? type === 'dir' : fs.statSync(resolved, { throwIfNoEntry: false })?.isDirectory() === true;
  try {
    fs.symlinkSync(target.replaceAll('/', '\\'), link, folder ? 'dir' : 'file');
  } catch (error) {
    // Symbolic links need a privilege or developer mode; a junction does not, but only to a folder.
    if (!folder) throw error;
    fs.symlinkSync(resolved, link, 'junction');
  }
  if (!fs.lstatSync(link).isSymbolicLink()) throw new Error(`${link} was made, but not as a link`);
  return link;
}

/**
 * Removes the folder `root` and everything in it; under emulation the host removes it when `links`
 * (the default there), since Wine cannot remove a folder that holds links.
 */
export function removeTree(root, { links = emulated } = {}) {
  if (emulated && links && /^[zZ]:\\/.test(root)) runOnHost('rm', ['-rf', '--', hostPath(root)]);
  fs.rmSync(root, { recursive: true, force: true });
}
