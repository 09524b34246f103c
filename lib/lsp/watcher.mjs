// The server's own watching of the folders it reads, for clients that do not watch files for it. Each
// folder read gets a chokidar watcher (pure JavaScript over the system's file notifications, nothing
// native to install), or on Windows one recursive watch of the system (below); its events are
// coalesced per path into batches, and a batch reaches the worker as the client's
// workspace/didChangeWatchedFiles would.
//
// Bounded: the changes in folders that the project search skips (node_modules, oh_modules and names
// beginning with ".") are not reported, and chokidar does not watch those folders; a burst of events makes one batch after a quiet moment, or at most a second
// after its first event; a batch holds at most `limit` paths, and a burst larger than that drops its
// events and has the folder read again whole, which is cheaper than thousands of single updates.
import fs from 'node:fs';
import path from 'node:path';
import { watch } from 'chokidar';
import { covers, prunedBelow } from './folders.mjs';

/** File change types of the protocol. */
export const Created = 1;
export const Changed = 2;
export const Deleted = 3;

const EVENT_TYPES = { add: Created, addDir: Created, change: Changed, unlink: Deleted, unlinkDir: Deleted };

export const DEFAULTS = { delayMs: 100, maxDelayMs: 1000, limit: 5000 };

/** The type that stands for two changes of one path in a row. */
export function merged(before, type) {
  if (before === Created && type === Changed) return Created;
  if (before === Deleted && type === Created) return Changed;
  return type;
}

/**
 * Collects changes per path and hands them on in batches: `delayMs` after the last change, or
 * `maxDelayMs` after the first one of a batch if changes keep coming. More than `limit` paths in one
 * batch: the changes are dropped and `onOverflow` is called in place of `onBatch`.
 */
export class ChangeBatcher {
  constructor({ delayMs = DEFAULTS.delayMs, maxDelayMs = DEFAULTS.maxDelayMs, limit = DEFAULTS.limit, onBatch, onOverflow }) {
    Object.assign(this, { delayMs, maxDelayMs, limit, onBatch, onOverflow });
    /** Type by path, in the order the paths first changed. */
    this.changes = new Map();
    this.overflowed = false;
    this.quiet = null;
    this.deadline = null;
    this.closed = false;
  }

  add(fsPath, type) {
    if (this.closed) return;
    if (!this.overflowed) {
      const before = this.changes.get(fsPath);
      if (before === undefined && this.changes.size >= this.limit) this.overflow();
      else this.changes.set(fsPath, merged(before, type));
    }
    this.schedule();
  }

  /** Drops the changes of this batch: it ends as an overflow. */
  overflow() {
    if (this.closed) return;
    this.overflowed = true;
    this.changes.clear();
    this.schedule();
  }

  schedule() {
    clearTimeout(this.quiet);
    this.quiet = setTimeout(() => this.flush(), this.delayMs);
    this.deadline ??= setTimeout(() => this.flush(), this.maxDelayMs);
  }

  flush() {
    clearTimeout(this.quiet);
    clearTimeout(this.deadline);
    this.quiet = this.deadline = null;
    if (this.overflowed) {
      this.overflowed = false;
      this.onOverflow();
    } else if (this.changes.size > 0) {
      const batch = [...this.changes].map(([fsPath, type]) => ({ fsPath, type }));
      this.changes.clear();
      this.onBatch(batch);
    }
  }

  close() {
    this.closed = true;
    clearTimeout(this.quiet);
    clearTimeout(this.deadline);
    this.changes.clear();
  }
}

/** Watches a tree with chokidar: a watch of each folder, the pruned ones not entered. */
function watchEachFolder(root, { report, onError }) {
  const watcher = watch(root, {
    ignoreInitial: true,
    // A link is reported as itself: links to folders elsewhere (or to a parent) are not followed.
    followSymlinks: false,
    ignorePermissionErrors: true,
    ignored: (fsPath) => prunedBelow(root, fsPath),
  });
  watcher.on('all', (event, fsPath) => {
    const type = EVENT_TYPES[event];
    if (type) report(path.resolve(root, fsPath), type);
  });
  watcher.on('error', onError);
  return { ready: new Promise((resolve) => watcher.once('ready', resolve)), close: () => watcher.close() };
}

/**
 * Watches a tree with one recursive watch of the system, as Windows has it. A watch of each folder
 * holds a handle open on each, and Windows does not take a folder away while a handle is open on it or
 * below it: the user's deletes and renames of folders inside the workspace would fail ("directory not
 * empty", "access denied") for as long as the server watches. The recursive watch holds its root only.
 * Windows names the path and says "rename" (made, removed or renamed) or "change"; what became of the
 * path is looked up. A folder's "change" is a change of its entries, which report themselves. No name
 * means the system dropped changes (its buffer overflowed): `onLost` has the tree read again.
 */
function watchTree(root, { report, onLost, onError }) {
  let watcher;
  try {
    watcher = fs.watch(root, { recursive: true }, (event, name) => {
      if (name === null || name === undefined) return onLost();
      const fsPath = path.join(root, name);
      // The system reports the pruned folders too (an install below node_modules, say): not looked up.
      if (prunedBelow(root, fsPath)) return;
      let stats;
      try {
        stats = fs.lstatSync(fsPath, { throwIfNoEntry: false });
      } catch {
        // Not to be looked at now (access denied, in use, a name that became a file's): changed, so
        // that the worker reads it and tells for itself.
        return report(fsPath, Changed);
      }
      if (stats === undefined) report(fsPath, Deleted);
      else if (event === 'rename') report(fsPath, Created);
      else if (!stats.isDirectory()) report(fsPath, Changed);
    });
  } catch (error) {
    // A folder that does not exist (it is read as empty) or cannot be opened: nothing to watch.
    onError(error);
    return { ready: Promise.resolve(), close: async () => {} };
  }
  watcher.on('error', onError);
  return { ready: Promise.resolve(), close: async () => watcher.close() };
}

/** How a folder is watched here: with one recursive watch on Windows, with chokidar's elsewhere. */
const watchFolder = process.platform === 'win32' ? watchTree : watchEachFolder;

/**
 * One folder watched: `onChanges([{ fsPath, type }])` for each batch, `onOverflow()` for a burst too
 * large (or changes the system dropped), `onError(error)`; `ready` resolves when changes are reported.
 */
export class FolderWatcher {
  constructor(root, { onChanges, onOverflow, onError = () => {}, ...limits }) {
    this.root = root;
    this.batcher = new ChangeBatcher({ ...limits, onBatch: onChanges, onOverflow });
    const watching = watchFolder(root, {
      report: (fsPath, type) => {
        if (!prunedBelow(root, fsPath)) this.batcher.add(fsPath, type);
      },
      onLost: () => this.batcher.overflow(),
      onError,
    });
    this.ready = watching.ready;
    this.closeWatch = watching.close;
  }

  async close() {
    this.batcher.close();
    await this.closeWatch();
  }
}

/**
 * The watchers of a set of folders read. Only the folders that no other one covers are watched; when a
 * watcher overflows, every folder read that it covers is read again.
 */
export class Watching {
  /**
   * @param {{ log: object, onChanges: (changes: object[]) => void, onReread: (folders: string[]) => void }} options
   *   with the limits of ChangeBatcher besides
   */
  constructor({ log, onChanges, onReread, ...limits }) {
    Object.assign(this, { log, onChanges, onReread, limits });
    /** FolderWatcher by root. */
    this.watchers = new Map();
    this.folders = [];
    this.closed = false;
  }

  /** Watches the folders read now: starts what is new, closes what is gone. */
  set(folders) {
    if (this.closed) return;
    this.folders = [...folders];
    const roots = this.folders.filter((f) => !this.folders.some((other) => other !== f && covers(other, f)));
    for (const [root, watcher] of this.watchers) {
      if (roots.includes(root)) continue;
      this.watchers.delete(root);
      this.stop(root, watcher);
    }
    for (const root of roots) if (!this.watchers.has(root)) this.start(root);
  }

  start(root) {
    const { log } = this;
    let errors = 0;
    const watcher = new FolderWatcher(root, {
      ...this.limits,
      onChanges: (changes) => this.onChanges(changes),
      onOverflow: () => {
        log.warn(`more than ${watcher.batcher.limit} changes on disk in ${root} at once; reading it again`);
        this.onReread(this.folders.filter((f) => covers(root, f)));
      },
      // The first error only: a tree past the system's watch limit fails once per folder.
      onError: (error) => {
        if (errors++ === 0) log.warn(`watching ${root}: ${error?.message ?? error} (later errors of this watcher are not logged)`);
      },
    });
    this.watchers.set(root, watcher);
    watcher.ready.then(() => {
      if (this.watchers.get(root) === watcher) log.info(`watching ${root} for changes on disk (the client watches no files)`);
    });
  }

  stop(root, watcher) {
    watcher.close().then(
      () => this.log.info(`no longer watching ${root}`),
      (error) => this.log.warn(`closing the watcher of ${root}: ${error?.message ?? error}`),
    );
  }

  async close() {
    this.closed = true;
    const watchers = [...this.watchers.values()];
    this.watchers.clear();
    await Promise.allSettled(watchers.map((w) => w.close()));
  }
}
