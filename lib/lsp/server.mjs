// `tessaly lsp --stdio`: a language server for resource references, over the protocol library
// vscode-languageserver. This thread speaks the protocol and keeps the editor's texts; the worker thread
// (worker.mjs) reads the workspace and answers. Nothing but protocol is written to stdout: every message
// for people goes to the client's log (window/logMessage).
import { Worker } from 'node:worker_threads';
import { createRequire } from 'node:module';
import {
  createConnection,
  DidChangeWatchedFilesNotification,
  DidChangeWorkspaceFoldersNotification,
  LSPErrorCodes,
  ProposedFeatures,
  ResponseError,
  TextDocumentSyncKind,
} from 'vscode-languageserver/node.js';
import { lifecycleStreams } from './lifecycle.mjs';
import { filePath, folderPath, folderPaths, notAFolder, rootPathOf, shown, validChanges } from './params.mjs';
import { applyChanges, UTF16, UTF32 } from './text.mjs';
import { Watching } from './watcher.mjs';
import { featureCapabilities, registerFeatures } from './feature_routes.mjs';

const require = createRequire(import.meta.url);

/** The position encoding to use: UTF-32 when the client offers it (the module counts code points). */
export function chooseEncoding(capabilities) {
  const offered = capabilities?.general?.positionEncodings;
  return Array.isArray(offered) && offered.includes(UTF32) ? UTF32 : UTF16;
}

/**
 * The folders of an initialize request: its workspace folders, else its root URI, else its root path.
 * Entries without a usable file URI, and those that name files, are reported to `skip(what, value,
 * problem)` and left out.
 */
function initialFolders(tessaly, params, skip) {
  const folders = folderPaths(tessaly, params.workspaceFolders, (entry, problem) => skip('workspace folder', entry, problem), {
    toRead: true,
  });
  if (folders.length > 0) return folders;
  for (const [what, value, read] of [
    ['rootUri', params.rootUri, (uri) => folderPath(tessaly, { uri }).fsPath],
    ['rootPath', params.rootPath, (value) => rootPathOf(value).fsPath],
  ]) {
    if (value === undefined || value === null) continue;
    const folder = read(value);
    const problem = folder ? notAFolder(folder) : 'no local folder';
    if (!problem) return [folder];
    skip(what, value, problem);
  }
  return [];
}

/**
 * Starts the server on the given streams (stdin and stdout by default). `workerUrl` is the module the
 * worker thread runs (the server's own by default; tests give one that wraps it).
 * @returns the connection
 */
export function startServer({ input = process.stdin, output = process.stdout, workerUrl = new URL('./worker.mjs', import.meta.url) } = {}) {
  const tessaly = require('../index.cjs');
  // The connection reads through a reader that keeps the protocol's lifecycle (lifecycle.mjs). Given a
  // reader rather than the stream, the library no longer ends the process when the stream ends: that is
  // done here, with the exit code it would give (0 once shutdown was received).
  const { reader, writer } = lifecycleStreams(input, output, (message) => log.warn(message));
  for (const event of ['end', 'close']) input.on(event, () => process.exit(reader.shutDown ? 0 : 1));
  const connection = createConnection(ProposedFeatures.all, reader, writer);
  const log = {
    log: (m) => connection.console.log(m),
    info: (m) => connection.console.info(m),
    warn: (m) => connection.console.warn(m),
    error: (m) => connection.console.error(m),
  };
  for (const name of ['log', 'info', 'debug', 'warn', 'error', 'trace']) {
    console[name] = (...args) => (log[name] ?? log.log)(args.map(String).join(' '));
  }
  process.on('uncaughtException', (error) => log.error(`uncaught: ${error?.stack ?? error}`));
  process.on('unhandledRejection', (error) => log.error(`unhandled: ${error?.stack ?? error}`));

  /** Logs a client value that is left out, and why. */
  const skip = (what, value, problem) => log.warn(`${what} ${shown(value)} skipped: ${problem}`);
  /** The local path of a document URI, or null (logged) for one without it. */
  const documentPath = (what, uri) => {
    const { fsPath, problem } = filePath(tessaly, uri);
    if (problem) log.log(`${what} of ${shown(uri)} skipped: ${problem}`);
    return fsPath ?? null;
  };

  let encoding = UTF16;
  /** The editor's workspace folders. */
  let folders = [];
  let watchDynamically = false;
  /** The editor's texts by URI. */
  const documents = new Map();

  const cancelledBuffer = new SharedArrayBuffer(4 * 1024);
  const cancelled = new Int32Array(cancelledBuffer);
  let worker = null;
  let nextId = 1;
  const pending = new Map();
  let stopping = false;
  /** Times the worker was started again after it stopped; a worker that keeps stopping is left stopped. */
  const restarts = [];
  /** Workers started so far; each one is told its number. */
  let started = 0;

  /** The server's own watchers of the folders read, when the client watches no files; else null. */
  let watching = null;
  /** The folders the worker reads now (the editor's, or the projects that enclose them). */
  let roots = [];

  function watchOnOwn() {
    if (watching || stopping) return;
    watching = new Watching({
      log,
      onChanges: (changes) => {
        const uris = changes.map(({ fsPath, type }) => ({ uri: tessaly.Uri.file(fsPath).toString(), type }));
        worker?.postMessage({ kind: 'watched', changes: uris });
      },
      onReread: (list) => worker?.postMessage({ kind: 'reread', folders: list }),
    });
    watching.set(roots);
  }

  function startWorker() {
    worker = new Worker(workerUrl, { workerData: { cancelled: cancelledBuffer, number: started++ } });
    worker.on('message', (message) => {
      switch (message.kind) {
        case 'log':
          (log[message.level] ?? log.log)(message.message);
          break;
        case 'publish':
          connection.sendDiagnostics({ uri: message.uri, diagnostics: message.diagnostics });
          break;
        case 'ready':
          log.info(`index ready in ${message.ms.toFixed(0)} ms`);
          break;
        case 'roots':
          roots = message.folders;
          watching?.set(roots);
          break;
        case 'response': {
          const request = pending.get(message.id);
          if (!request) break;
          pending.delete(message.id);
          if (message.cancelled) request.reject(new ResponseError(LSPErrorCodes.RequestCancelled, 'request cancelled'));
          else if (message.error !== undefined) request.reject(new ResponseError(message.code ?? -32603, message.error));
          else request.resolve(message.result);
          break;
        }
        default:
          features.message(message);
          break;
      }
    });
    worker.on('error', (error) => log.error(`worker failed: ${error?.stack ?? error}`));
    worker.on('exit', (code) => {
      for (const [, request] of pending) request.resolve(null);
      pending.clear();
      if (stopping) return;
      const now = Date.now();
      while (restarts.length > 0 && now - restarts[0] > 60000) restarts.shift();
      if (restarts.length >= 3) {
        log.error(`worker stopped (exit code ${code}) for the fourth time within a minute; not started again`);
        worker = null;
        return;
      }
      restarts.push(now);
      // A worker that died takes its model along: a new one reads the folders and documents again.
      log.error(`worker stopped (exit code ${code}); reading the workspace again`);
      startWorker();
      worker.postMessage({ kind: 'init', encoding, folders, ...features.init() });
      for (const [uri, document] of documents) worker.postMessage({ kind: 'open', uri, ...document });
    });
  }

  /** Asks the worker; a request about a document (`document`, the default) is asked only for a local file. */
  function forward(method, params, token, { document = true } = {}) {
    if (token.isCancellationRequested) throw new ResponseError(LSPErrorCodes.RequestCancelled, 'request cancelled');
    // The worker answers about local files only; any other document has no answer.
    if (document && documentPath(method, params?.textDocument?.uri) === null) return null;
    const id = nextId++;
    if (nextId > 0x7fffffff) nextId = 1;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      token.onCancellationRequested(() => {
        Atomics.store(cancelled, id % cancelled.length, id);
        if (pending.delete(id)) reject(new ResponseError(LSPErrorCodes.RequestCancelled, 'request cancelled'));
      });
      if (worker) worker.postMessage({ kind: 'request', id, method, params });
      else resolve(null);
    });
  }

  connection.onInitialize((request) => {
    const params = request ?? {};
    encoding = chooseEncoding(params.capabilities);
    folders = initialFolders(tessaly, params, skip);
    watchDynamically = params.capabilities?.workspace?.didChangeWatchedFiles?.dynamicRegistration === true;
    // Started now, so that nothing the client sends after this answer finds no worker.
    startWorker();
    features.initialize(params);
    worker.postMessage({ kind: 'init', encoding, folders, ...features.init() });
    return {
      capabilities: {
        positionEncoding: encoding,
        textDocumentSync: { openClose: true, change: TextDocumentSyncKind.Incremental, save: { includeText: false } },
        completionProvider: { triggerCharacters: ['.', '$', ':'] },
        definitionProvider: true,
        hoverProvider: true,
        referencesProvider: true,
        ...featureCapabilities(),
        workspace: { workspaceFolders: { supported: true, changeNotifications: true } },
      },
      serverInfo: { name: 'tessaly', version: require('../../package.json').version },
    };
  });

  connection.onInitialized(() => {
    features.initialized();
    if (watchDynamically) {
      connection.client
        .register(DidChangeWatchedFilesNotification.type, { watchers: [{ globPattern: '**/*' }] })
        .catch((error) => {
          log.warn(`file watching not registered: ${error?.message ?? error}; the server watches the folders itself`);
          watchOnOwn();
        });
    } else {
      watchOnOwn();
    }
    // Handled here rather than through the library's workspace-folder feature, which reads the event of
    // the parameters unchecked; registered after initialize, where that feature registers its own.
    connection.onNotification(DidChangeWorkspaceFoldersNotification.type, (params) => {
      const event = params?.event;
      const what = (list) => (entry, problem) => skip(`workspace folder ${list}`, entry, problem);
      const add = folderPaths(tessaly, event?.added, what('added'), { toRead: true });
      const remove = folderPaths(tessaly, event?.removed, what('removed'));
      if (add.length === 0 && remove.length === 0) return;
      folders = [...folders.filter((f) => !remove.includes(f)), ...add.filter((f) => !folders.includes(f))];
      worker?.postMessage({ kind: 'folders', added: add, removed: remove });
    });
  });

  // A document is known by the URI the client gave it; one without a local path (an unsaved buffer, a
  // remote file) is not passed on, and nor is a notification whose values do not fit.
  connection.onDidOpenTextDocument((params) => {
    const { uri, text, version } = params?.textDocument ?? {};
    if (documentPath('didOpen', uri) === null) return;
    if (typeof text !== 'string') return skip('didOpen of', uri, 'no text');
    documents.set(uri, { text, version });
    worker?.postMessage({ kind: 'open', uri, text, version });
  });
  connection.onDidChangeTextDocument((params) => {
    const { uri, version } = params?.textDocument ?? {};
    const contentChanges = params?.contentChanges;
    const document = documents.get(uri);
    if (!document) return log.warn(`change of ${shown(uri)}, which is not open`);
    if (!validChanges(contentChanges)) return skip(`change of ${uri}:`, contentChanges, 'not a list of texts with ranges');
    document.text = applyChanges(document.text, contentChanges, encoding);
    document.version = version;
    worker?.postMessage({ kind: 'change', uri, text: document.text, version });
  });
  connection.onDidCloseTextDocument((params) => {
    const uri = params?.textDocument?.uri;
    if (documentPath('didClose', uri) === null) return;
    documents.delete(uri);
    worker?.postMessage({ kind: 'close', uri });
  });
  connection.onDidSaveTextDocument((params) => {
    const uri = params?.textDocument?.uri;
    if (documentPath('didSave', uri) !== null) worker?.postMessage({ kind: 'saved', uri });
  });
  connection.onDidChangeWatchedFiles((params) => {
    const changes = params?.changes;
    if (!Array.isArray(changes)) return skip('didChangeWatchedFiles', changes, 'not a list of changes');
    const valid = changes.filter((change) => {
      const { problem } = filePath(tessaly, change?.uri);
      if (problem) skip('watched file change', change, problem);
      return !problem;
    });
    if (valid.length > 0) worker?.postMessage({ kind: 'watched', changes: valid.map(({ uri, type }) => ({ uri, type })) });
  });

  connection.onCompletion((params, token) => forward('completion', params, token));
  connection.onDefinition((params, token) => forward('definition', params, token));
  connection.onHover((params, token) => forward('hover', params, token));
  connection.onReferences((params, token) => forward('references', params, token));
  const features = registerFeatures({ connection, forward, post: (message) => worker?.postMessage(message), log });

  connection.onShutdown(async () => {
    stopping = true;
    await Promise.all([watching?.close(), worker?.terminate()]);
  });

  connection.listen();
  return connection;
}
