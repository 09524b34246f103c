// The worker thread of the language server: it loads the module, owns the engine and does all reading
// of the workspace, so that the protocol thread stays free while a folder is read or checked.
//
// Messages from the protocol thread: init, folders, open, change, close, saved, watched, reread, request,
// settings. Messages to it: ready, folder, roots, response, publish, log, applyEdit, refreshInlays.
import { createRequire } from 'node:module';
import { parentPort, workerData } from 'node:worker_threads';
import { Engine } from './engine.mjs';
import { FEATURE_REQUESTS, Features } from './features.mjs';

const require = createRequire(import.meta.url);

function post(message) {
  parentPort.postMessage(message);
}

function log(level, message) {
  post({ kind: 'log', level, message });
}

// Anything printed here would reach the process's stdout, which carries only the protocol.
for (const [name, level] of [['log', 'log'], ['info', 'info'], ['debug', 'log'], ['warn', 'warn'], ['error', 'error']]) {
  console[name] = (...args) => log(level, args.map(String).join(' '));
}

/** Request ids cancelled by the client; the protocol thread writes an id into slot id % length. */
const cancelled = new Int32Array(workerData.cancelled);
const isCancelled = (id) => Atomics.load(cancelled, id % cancelled.length) === id;

let engine = null;
/** Rename, code actions, inline values, colours, symbols and links (features.mjs). */
let features = null;
const REQUESTS = new Set(['completion', 'definition', 'hover', 'references']);

/** Changes not yet applied, by path: the newest text of each document wins. */
const pendingChanges = new Map();
/** Workspaces whose findings must be computed again, and files whose diagnostics are sent in any case. */
const toCheck = new Set();
const forced = new Set();
let flushScheduled = false;
/** The generation of each workspace's definitions when the client last asked for inline values again. */
const shownGeneration = new WeakMap();
let checkScheduled = false;

function describe(error) {
  return error && error.stack ? error.stack : String(error);
}

function guarded(what, fn) {
  try {
    return fn();
  } catch (error) {
    log('error', `${what} failed: ${describe(error)}`);
    return undefined;
  }
}

/**
 * Applies a change whose reading may be asynchronous (a build profile's module or project is read
 * again through the module's asynchronous calls) and marks the workspace it touched; a failure is logged.
 */
async function settled(what, fn) {
  try {
    touched(await fn());
  } catch (error) {
    log('error', `${what} failed: ${describe(error)}`);
  }
}

function touched(workspace) {
  if (!workspace) return;
  toCheck.add(workspace);
  scheduleCheck();
}

/** Applies the pending editor changes; queries call it first so that they answer on the newest text. */
function flush() {
  flushScheduled = false;
  for (const [, change] of pendingChanges) {
    guarded(`reading ${change.uri}`, () => touched(engine.change(change.uri, change.text, change.version)));
  }
  pendingChanges.clear();
}

function scheduleFlush() {
  if (flushScheduled) return;
  flushScheduled = true;
  setImmediate(flush);
}

function scheduleCheck() {
  if (checkScheduled) return;
  checkScheduled = true;
  setImmediate(() => {
    checkScheduled = false;
    flush();
    if (toCheck.size === 0 && forced.size === 0) return;
    const workspaces = toCheck.size > 0 ? [...toCheck] : [];
    const force = [...forced];
    toCheck.clear();
    forced.clear();
    guarded('checking', () => engine.checkAndPublish(workspaces, force));
    // Inline values show definitions: the client asks again when those changed (an element file, a root).
    let definitionsChanged = false;
    for (const workspace of workspaces) {
      if (shownGeneration.get(workspace) !== workspace.generation) definitionsChanged = true;
      shownGeneration.set(workspace, workspace.generation);
    }
    if (definitionsChanged) post({ kind: 'refreshInlays' });
  });
}

/** Checks at once what changed, so that code actions work on the findings of the newest text. */
function checkNow() {
  flush();
  if (toCheck.size === 0) return;
  const workspaces = [...toCheck];
  toCheck.clear();
  guarded('checking', () => engine.checkAndPublish(workspaces));
}

async function addFolders(folders) {
  for (const folder of folders) await readFolder(`reading the workspace folder ${folder}`, () => engine.addFolder(folder));
}

/** Reads a folder through `fn`, which resolves with what it read or null; a failure is logged. */
async function readFolder(what, fn) {
  let report = null;
  try {
    report = await fn();
  } catch (error) {
    log('error', `${what} failed: ${describe(error)}`);
  }
  if (report) adopted(report);
}

/** Logs what a folder read holds and has its findings computed. */
function adopted(report) {
  log(
    'info',
    `${report.folder}: ${report.projects} projects, ${report.elementFiles} element files, ` +
      `${report.sourceFiles} source files read in ${report.ms.toFixed(0)} ms`,
  );
  post({ kind: 'folder', ...report });
  touched(engine.workspaces.get(report.folder));
}

/** Tells the protocol thread which folders are read now (those it watches when the client does not). */
function postRoots() {
  post({ kind: 'roots', folders: [...engine.workspaces.keys()] });
}

const handlers = {
  async init({ encoding, folders, capabilities, settings }) {
    const tessaly = require('../index.cjs');
    engine = new Engine(tessaly, {
      encoding,
      publish: (uri, diagnostics) => post({ kind: 'publish', uri, diagnostics }),
      log,
    });
    features = new Features(engine, { capabilities, settings });
    const started = performance.now();
    await addFolders(folders);
    flush();
    if (toCheck.size > 0) {
      const workspaces = [...toCheck];
      toCheck.clear();
      guarded('checking', () => engine.checkAndPublish(workspaces));
    }
    postRoots();
    post({ kind: 'ready', ms: performance.now() - started });
  },
  async folders({ added, removed }) {
    for (const folder of removed) guarded(`removing ${folder}`, () => engine.releaseFolder(folder));
    await addFolders(added);
    postRoots();
  },
  /** Folders with more changes on disk at once than the watcher keeps: each is read again whole. */
  async reread({ folders }) {
    flush();
    for (const folder of folders) await readFolder(`reading ${folder} again`, () => engine.rereadFolder(folder));
    postRoots();
  },
  open({ uri, text, version }) {
    pendingChanges.delete(engine.fsPathOf(uri));
    const { fsPath, workspace } = engine.open(uri, text, version);
    forced.add(fsPath);
    if (workspace) touched(workspace);
    else scheduleCheck();
  },
  change({ uri, text, version }) {
    pendingChanges.set(engine.fsPathOf(uri), { uri, text, version });
    scheduleFlush();
    scheduleCheck();
  },
  async close({ uri }) {
    flush();
    await settled(`reading ${uri}`, () => engine.close(uri));
  },
  async saved({ uri }) {
    flush();
    await settled(`reading ${uri}`, () => engine.saved(uri));
  },
  async watched({ changes }) {
    flush();
    for (const change of changes) await settled(`reading ${change.uri}`, () => engine.watched(change.uri));
  },
  settings({ settings }) {
    features.configure(settings);
  },
  request({ id, method, params }) {
    if (isCancelled(id)) return post({ kind: 'response', id, cancelled: true });
    const feature = FEATURE_REQUESTS.has(method);
    if (!feature && !REQUESTS.has(method)) return post({ kind: 'response', id, error: `unknown request ${method}` });
    flush();
    if (method === 'codeAction') checkNow();
    try {
      const result = feature
        ? method === 'colorPresentation'
          ? features.colorPresentation(params, (edit) => post({ kind: 'applyEdit', label: 'Change the colour', edit }))
          : features[method](params)
        : engine[method](params);
      post({ kind: 'response', id, result: result ?? null });
    } catch (error) {
      // A refusal (a rename to a name that exists) is the user's message, not a failure of the server.
      if (error?.code === undefined) log('error', `${method} failed: ${describe(error)}`);
      post({ kind: 'response', id, error: String(error?.message ?? error), code: error?.code });
    }
  },
};

// Messages are handled one after the other: one that reads a folder (through the module's asynchronous
// calls) holds back those behind it until the folder is read, so that no request meets a half-read model.
let queue = Promise.resolve();

parentPort.on('message', (message) => {
  const handler = handlers[message.kind];
  if (!handler) return log('warn', `unknown message ${message.kind}`);
  queue = queue.then(async () => {
    if (!engine && message.kind !== 'init') return;
    try {
      await handler(message);
    } catch (error) {
      log('error', `${message.kind} failed: ${describe(error)}`);
    }
  });
});
