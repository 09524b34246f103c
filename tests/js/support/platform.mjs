// Skip reasons of the tests whose subject only one kind of system has. Each is false where the test
// runs, else the reason that node:test prints beside the skipped test. Windows' own counterparts are
// tested in tests/js/75.windows.test.mjs and tests/native/windows_fs_test.cc.
import fs from 'node:fs';
import path from 'node:path';
import { emulated, tempBase } from './links.mjs';

export const windows = process.platform === 'win32';

/** FIFOs, sockets and device files (mkfifo, /dev/zero): file types that Windows does not have. */
export const posixSpecialFiles = windows &&
  'FIFOs, sockets and device files are POSIX file types (Windows: only regular files are read, windows_fs_test.cc)';

/** File names that are bytes, not valid UTF-8. */
export const posixByteNames = windows &&
  'names that are not valid UTF-8 are POSIX byte names; Windows names are UTF-16 (invalid UTF-16 names: windows_fs_test.cc)';

/** File names with control characters (ESC, BEL...), which Windows file names cannot hold. */
export const controlCharacterNames = windows && 'Windows file names cannot hold control characters';

/**
 * Under Wine a link to a file (made by the host: ./links.mjs) is shown as the plain file it leads to, and
 * a link to nothing is not listed at all: tests of links that are not followed expect that there.
 */
export const linksToFilesShowAsFiles = emulated;

/** A path written with "/" as this system writes it: with backslashes on Windows. */
export function systemPath(posixPath) {
  return windows ? posixPath.replaceAll('/', '\\') : posixPath;
}

let foldsCase = null;

/**
 * Whether the file system of the folder the fixture trees are made in finds a name spelt in another
 * case (so two names that differ only in case cannot both exist there): probed once, in that folder,
 * not told by the platform's name (Windows folders may be case-sensitive, Linux ones may not).
 */
export function caseInsensitive() {
  if (foldsCase === null) {
    const probe = fs.mkdtempSync(path.join(tempBase(), 'tessaly-case-'));
    try {
      fs.writeFileSync(path.join(probe, 'probe'), '');
      foldsCase = fs.existsSync(path.join(probe, 'PROBE'));
    } finally {
      fs.rmSync(probe, { recursive: true, force: true });
    }
  }
  return foldsCase;
}

/**
 * `names` in groups in which no two names differ only in case, each name in the first group that has
 * none of its spellings yet: one group where the file system tells case apart, more where it does not,
 * so a test can plant each group in a folder of its own and still see every name.
 */
export function caseDistinctGroups(names) {
  if (!caseInsensitive()) return [[...names]];
  const groups = [];
  for (const name of names) {
    const key = name.toLowerCase();
    let group = groups.find((g) => !g.some((other) => other.toLowerCase() === key));
    if (!group) groups.push((group = []));
    group.push(name);
  }
  return groups;
}
