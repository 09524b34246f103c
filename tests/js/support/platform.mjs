// Skip reasons of the tests whose subject only one kind of system has. Each is false where the test
// runs, else the reason that node:test prints beside the skipped test. Windows' own counterparts are
// tested in tests/js/75.windows.test.mjs and tests/native/windows_fs_test.cc.
export const windows = process.platform === 'win32';

/** FIFOs, sockets and device files (mkfifo, /dev/zero): file types that Windows does not have. */
export const posixSpecialFiles = windows &&
  'FIFOs, sockets and device files are POSIX file types (Windows: only regular files are read, windows_fs_test.cc)';

/** File names that are bytes, not valid UTF-8. */
export const posixByteNames = windows &&
  'names that are not valid UTF-8 are POSIX byte names; Windows names are UTF-16 (invalid UTF-16 names: windows_fs_test.cc)';

/** File names with control characters (ESC, BEL...), which Windows file names cannot hold. */
export const controlCharacterNames = windows && 'Windows file names cannot hold control characters';

/** A path written with "/" as this system writes it: with backslashes on Windows. */
export function systemPath(posixPath) {
  return windows ? posixPath.replaceAll('/', '\\') : posixPath;
}
