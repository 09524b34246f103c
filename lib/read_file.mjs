// Every file the package's JavaScript reads goes through here (and the few questions it asks of the file
// system besides: is this a folder, a file, what does this folder hold), with the rules of the module's own reads:
// the file is opened once without blocking (a FIFO put in a file's place must not hold the reader until
// someone writes to it), the open handle is asked what it is (a path swapped between a look and a read
// cannot slip through), only regular files are read (a link to a device is not: /dev/zero never ends),
// a file larger than the bound is not read, and no more is read than the handle said the file holds.
import { closeSync, constants, fstatSync, openSync, readdirSync, readSync, statSync } from 'node:fs';

/** The module's own bound: the longest JavaScript string (a file larger than that cannot be its text). */
export const READ_LIMIT = 2 ** 29 - 24;

const utf8 = new TextDecoder('utf-8', { fatal: true });

/**
 * The bytes of a regular file: { bytes } or { failure, code }, where failure is 'missing' (no such file,
 * or a component of the path is no folder), 'not-a-file' (a folder, a FIFO, a device, a socket),
 * 'too-large' (more than `limit` bytes) or 'unreadable' (any other error; `code` is the system's).
 */
export function readRegularFile(fsPath, { limit = READ_LIMIT } = {}) {
  let fd;
  try {
    fd = openSync(fsPath, constants.O_RDONLY | (constants.O_NONBLOCK ?? 0));
  } catch (error) {
    const missing = error.code === 'ENOENT' || error.code === 'ENOTDIR';
    return { failure: missing ? 'missing' : 'unreadable', code: error.code };
  }
  try {
    const stats = fstatSync(fd);
    if (!stats.isFile()) return { failure: 'not-a-file' };
    if (stats.size > limit) return { failure: 'too-large', code: String(stats.size) };
    const bytes = Buffer.allocUnsafe(stats.size);
    let filled = 0;
    while (filled < stats.size) {
      const read = readSync(fd, bytes, filled, stats.size - filled, filled);
      if (read === 0) break;
      filled += read;
    }
    return { bytes: filled === stats.size ? bytes : bytes.subarray(0, filled) };
  } catch (error) {
    return { failure: 'unreadable', code: error.code };
  } finally {
    closeSync(fd);
  }
}

/** The text of a regular UTF-8 file, or null (not a regular file, too large, unreadable, not UTF-8). */
export function readTextFile(fsPath, options) {
  const { bytes } = readRegularFile(fsPath, options);
  if (!bytes) return null;
  try {
    return utf8.decode(bytes);
  } catch {
    return null;
  }
}

/** Whether a path names a folder (links followed); false when it cannot be asked. */
export function isDirectory(fsPath) {
  try {
    return statSync(fsPath).isDirectory();
  } catch {
    return false;
  }
}

/** Whether a path names a regular file (links followed); false when it cannot be asked. */
export function isFile(fsPath) {
  try {
    return statSync(fsPath).isFile();
  } catch {
    return false;
  }
}

/** The entries of a folder with their types, in the system's order; none when it cannot be listed. */
export function listFolder(fsPath) {
  try {
    return readdirSync(fsPath, { withFileTypes: true });
  } catch {
    return [];
  }
}
