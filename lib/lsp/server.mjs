// `tessaly lsp --stdio`: a language server for resource references, over the protocol library
// vscode-languageserver. This thread speaks the protocol and keeps the editor's texts; the worker thread
// (worker.mjs) reads the workspace and answers. Nothing but protocol is written to stdout: every message
// for people goes to the client's log (window/logMessage).
import { Worker } from 'node:worker_threads';
import { createRequire } from 'node:module';
import {
  createConnection,
  DidChangeWatchedFilesNotification,
  LSPErrorCodes,
  ProposedFeatures,
  ResponseError,
  TextDocumentSyncKind,
} from 'vscode-languageserver/node.js';
import { applyChanges, UTF16, UTF32 } from './text.mjs';

const require = createRequire(import.meta.url);

/** The position encoding to use: UTF-32 when the client offers it (the module counts code points). */
export function chooseEncoding(capabilities) {
  const offered = capabilities?.general?.positionEncodings;
  return Array.isArray(offered) && offered.includes(UTF32) ? UTF32 : UTF16;
}

/** The folders of an initialize request: its workspace folders, else its root. */
function initialFolders(params, fsPathOf) {
  if (Array.isArray(params.workspaceFolders) && params.workspaceFolders.length > 0) {
    return params.workspaceFolders.map((f) => fsPathOf(f.uri));
  }
  if (params.rootUri) return [fsPathOf(params.rootUri)];
  if (params.rootPath) return [params.rootPath];
  return [];
}

/**
 * Starts the server on the given streams (stdin and stdout by default).
 * @returns the connection
 */
export function startServer({ input = process.stdin, output = process.stdout } = {}) {
  const tessaly = require('../index.cjs');
  const fsPathOf = (uri) => tessaly.Uri.parse(uri).fsPath;
  const connection = createConnection(ProposedFeatures.all, input, output);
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

  let encoding = UTF16;
  let folders = [];
  let watchDynamically = false;
  let foldersChange = false;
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

  function startWorker() {
    worker = new Worker(new URL('./worker.mjs', import.meta.url), { workerData: { cancelled: cancelledBuffer, number: started++ } });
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
        case 'response': {
          const request = pending.get(message.id);
          if (!request) break;
          pending.delete(message.id);
          if (message.cancelled) request.reject(new ResponseError(LSPErrorCodes.RequestCancelled, 'request cancelled'));
          else if (message.error !== undefined) request.reject(new ResponseError(-32603, message.error));
          else request.resolve(message.result);
          break;
        }
        default:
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
      worker.postMessage({ kind: 'init', encoding, folders });
      for (const [uri, document] of documents) worker.postMessage({ kind: 'open', uri, ...document });
    });
  }

  function forward(method, params, token) {
    if (token.isCancellationRequested) throw new ResponseError(LSPErrorCodes.RequestCancelled, 'request cancelled');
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

  connection.onInitialize((params) => {
    encoding = chooseEncoding(params.capabilities);
    folders = initialFolders(params, fsPathOf).filter(Boolean);
    watchDynamically = params.capabilities?.workspace?.didChangeWatchedFiles?.dynamicRegistration === true;
    foldersChange = params.capabilities?.workspace?.workspaceFolders === true;
    // Started now, so that nothing the client sends after this answer finds no worker.
    startWorker();
    worker.postMessage({ kind: 'init', encoding, folders });
    return {
      capabilities: {
        positionEncoding: encoding,
        textDocumentSync: { openClose: true, change: TextDocumentSyncKind.Incremental, save: { includeText: false } },
        completionProvider: { triggerCharacters: ['.', '$', ':'] },
        definitionProvider: true,
        hoverProvider: true,
        referencesProvider: true,
        workspace: { workspaceFolders: { supported: true, changeNotifications: true } },
      },
      serverInfo: { name: 'tessaly', version: require('../../package.json').version },
    };
  });

  connection.onInitialized(() => {
    if (watchDynamically) {
      connection.client
        .register(DidChangeWatchedFilesNotification.type, { watchers: [{ globPattern: '**/*' }] })
        .catch((error) => log.warn(`file watching not registered: ${error?.message ?? error}`));
    }
    if (foldersChange) {
      connection.workspace.onDidChangeWorkspaceFolders(({ added, removed }) => {
        const add = added.map((f) => fsPathOf(f.uri)).filter(Boolean);
        const remove = removed.map((f) => fsPathOf(f.uri)).filter(Boolean);
        folders = [...folders.filter((f) => !remove.includes(f)), ...add.filter((f) => !folders.includes(f))];
        worker?.postMessage({ kind: 'folders', added: add, removed: remove });
      });
    }
  });

  connection.onDidOpenTextDocument(({ textDocument: { uri, text, version } }) => {
    documents.set(uri, { text, version });
    worker?.postMessage({ kind: 'open', uri, text, version });
  });
  connection.onDidChangeTextDocument(({ textDocument: { uri, version }, contentChanges }) => {
    const document = documents.get(uri);
    if (!document) return log.warn(`change of ${uri}, which is not open`);
    document.text = applyChanges(document.text, contentChanges, encoding);
    document.version = version;
    worker?.postMessage({ kind: 'change', uri, text: document.text, version });
  });
  connection.onDidCloseTextDocument(({ textDocument: { uri } }) => {
    documents.delete(uri);
    worker?.postMessage({ kind: 'close', uri });
  });
  connection.onDidSaveTextDocument(({ textDocument: { uri } }) => worker?.postMessage({ kind: 'saved', uri }));
  connection.onDidChangeWatchedFiles(({ changes }) => worker?.postMessage({ kind: 'watched', changes }));

  connection.onCompletion((params, token) => forward('completion', params, token));
  connection.onDefinition((params, token) => forward('definition', params, token));
  connection.onHover((params, token) => forward('hover', params, token));
  connection.onReferences((params, token) => forward('references', params, token));

  connection.onShutdown(async () => {
    stopping = true;
    await worker?.terminate();
  });

  connection.listen();
  return connection;
}
