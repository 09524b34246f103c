// Checks on the values a client sends, made on the protocol thread before any of them reaches the module:
// the module's URI parser takes URI text only (anything else throws), and text it cannot parse denotes
// "file:///", so an entry without a usable file URI must be told apart here, skipped and logged, while the
// valid entries beside it are still applied.
import { statSync } from 'node:fs';
import path from 'node:path';

/** A client value in a log line: as JSON, shortened. */
export function shown(value) {
  let text;
  try {
    text = JSON.stringify(value);
  } catch {
    text = undefined;
  }
  if (text === undefined) text = String(value);
  return text.length > 120 ? `${text.slice(0, 117)}...` : text;
}

/**
 * A local path as the server keeps it: on Windows with its drive letter in upper case. Clients spell
 * the drive of one folder either way ("file:///c%3A/..." beside "file:///C:/...", a root path "c:\\..."),
 * and Windows takes both for one drive; the server matches documents to folders by their paths, so
 * each path it is given is written one way. The rest of the path is kept as the client spelled it.
 */
export function localPath(fsPath) {
  return path.sep === '\\' && /^[a-z]:/.test(fsPath) ? `${fsPath[0].toUpperCase()}${fsPath.slice(1)}` : fsPath;
}

// Text that names the root folder itself; any other text that the parser turns into "/" was not parsed.
const ROOT_URI = /^file:(?:\/\/[^/?#]*)?\/*$/i;

/**
 * The local path of a file URI the client sent: `{ fsPath }`, or `{ problem }` saying why it has none
 * (not text, another scheme, not parsed, or a file on another host).
 */
export function filePath(tessaly, uri) {
  if (typeof uri !== 'string') return { problem: 'no URI text' };
  if (!/^file:/i.test(uri)) return { problem: 'not a file URI' };
  let fsPath;
  try {
    fsPath = tessaly.Uri.parse(uri).fsPath;
  } catch (error) {
    return { problem: `not a URI (${error?.message ?? error})` };
  }
  // An absolute path of this system: "/..." on POSIX; on Windows a drive or share path, or "\..." (the
  // root of the current drive).
  if (typeof fsPath !== 'string' || !path.isAbsolute(fsPath) || fsPath.includes('\0')) return { problem: 'no local path' };
  if ((fsPath === '/' || fsPath === '\\') && !ROOT_URI.test(uri)) return { problem: 'not a URI' };
  return { fsPath: localPath(fsPath) };
}

/** The path of a workspace folder entry ({ uri, name }), without a trailing separator, or `{ problem }`. */
export function folderPath(tessaly, entry) {
  if (entry === null || typeof entry !== 'object') return { problem: 'not a folder entry' };
  const { fsPath, problem } = filePath(tessaly, entry.uri);
  return problem ? { problem } : { fsPath: path.resolve(fsPath) };
}

/** The path of an initialize request's `rootPath`, or `{ problem }`. */
export function rootPathOf(value) {
  if (typeof value !== 'string' || !path.isAbsolute(value) || value.includes('\0')) return { problem: 'not an absolute path' };
  return { fsPath: localPath(path.resolve(value)) };
}

/**
 * Why a path the client names as a folder to read cannot be one: it names a file (or a FIFO, a device),
 * which would become a "workspace" of its own holding nothing. Only the path is looked at (a stat, which
 * follows links and opens nothing); a path that names nothing is not refused here (it is read as an
 * empty folder, and the log says so). Null when the path may be read.
 */
export function notAFolder(fsPath) {
  let stats;
  try {
    stats = statSync(fsPath);
  } catch {
    return null;
  }
  return stats.isDirectory() ? null : 'not a folder';
}

/**
 * The folder paths of a list of folder entries; each entry that has none is reported to `skip(entry,
 * problem)`, and so, for folders to be read (`toRead`), is each entry that names a file. A value that is
 * not a list is reported once and gives no folder.
 */
export function folderPaths(tessaly, entries, skip, { toRead = false } = {}) {
  if (entries === undefined || entries === null) return [];
  if (!Array.isArray(entries)) {
    skip(entries, 'not a list');
    return [];
  }
  const paths = [];
  for (const entry of entries) {
    const { fsPath, problem } = folderPath(tessaly, entry);
    const refused = problem ?? (toRead ? notAFolder(fsPath) : null);
    if (refused) skip(entry, refused);
    else if (!paths.includes(fsPath)) paths.push(fsPath);
  }
  return paths;
}

const isPosition = (p) => p !== null && typeof p === 'object' && Number.isInteger(p.line) && Number.isInteger(p.character);

/** Whether a didChange notification's content changes can be applied: a list of texts with optional ranges. */
export function validChanges(changes) {
  return (
    Array.isArray(changes) &&
    changes.every(
      (c) =>
        c !== null &&
        typeof c === 'object' &&
        typeof c.text === 'string' &&
        (c.range === undefined || c.range === null || (typeof c.range === 'object' && isPosition(c.range.start) && isPosition(c.range.end))),
    )
  );
}
