// A language client for tests and benchmarks: starts `tessaly lsp --stdio` as an editor does and talks
// JSON-RPC to it over the child's stdin and stdout (vscode-jsonrpc's stream reader and writer).
//
//   const client = await LspClient.start({ folders: ['/ws'], encodings: ['utf-32', 'utf-16'] });
//   LspClient.start({ folders, server: [script, ...args] })  // another server program, run by node
//   LspClient.start({ folders, initialize: { rootUri: 42 } })  // initialize parameters given as they are
//   const bare = LspClient.connect({ env })      // the server started, nothing sent yet
//   await bare.initialize({ folders })           // initialize and initialized, as start sends them
//   client.open(path, text)                      // textDocument/didOpen (language by extension)
//   await client.request('textDocument/hover', { textDocument: { uri }, position })
//   await client.diagnostics(path, (list) => list.length > 0)   // the next publication that matches
//   await client.logged(test), client.loggedEver(test)  // the next log message that matches, or any so far
//   client.logs                                  // window/logMessage messages, in order
//   client.errors                                // what the reader could not read as a message
//   await client.sendBody('not JSON')            // a message body of these bytes, framed as the protocol frames it
//   client.answersWithoutId                      // responses with id null (to what the server could not read)
//   await client.stop()                          // shutdown, exit; resolves with the exit code
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import {
  createMessageConnection,
  ParameterStructures,
  StreamMessageReader,
  StreamMessageWriter,
} from 'vscode-jsonrpc/node.js';
import { emulator } from './emulation.mjs';
import { windows } from './platform.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const cliPath = path.resolve(here, '../../../bin/tessaly.mjs');

export const uriOf = (fsPath) => pathToFileURL(fsPath).href;

/**
 * Hover Markdown written with "/" between folder names, as the server writes it on this system: on
 * Windows the separators are backslashes, each escaped as Markdown escapes one. For text whose other
 * parts hold no "/".
 */
export const markdownPath = (markdown) => (windows ? markdown.replaceAll('/', '\\\\') : markdown);

/**
 * Why the server's own watching cannot see a change below the top of a watched folder here, or false.
 * On Windows the server watches each folder read with one recursive watch of the system; Wine's
 * recursive watch reports the changes at its top and in folders made after it began, but none in the
 * folders that were below it already (Windows reports them all).
 */
export const nestedWatchUnseen =
  emulator === 'wine' && "Wine's recursive folder watch reports no changes in the folders that were below it when it began";

/** A stream reader that shows each message to `tap` before the connection handles it. */
class TappedReader extends StreamMessageReader {
  constructor(readable, tap) {
    super(readable);
    this.tap = tap;
  }

  listen(callback) {
    return super.listen((message) => {
      this.tap(message);
      callback(message);
    });
  }
}

export class LspClient {
  /**
   * @param {{ folders: string[], encodings?: string[], capabilities?: object, env?: object, server?: string[], initialize?: object }} options
   *   `capabilities` replace the default ones of the same name (`workspace`, say); `initialize` replaces
   *   initialize parameters (the folders, say); `server` is the program and arguments node runs in place
   *   of `tessaly lsp --stdio`.
   */
  static async start(options) {
    const client = LspClient.connect(options);
    await client.initialize(options);
    return client;
  }

  /** Starts the server and sends nothing: `{ env, server }` as for `start`. */
  static connect({ env = process.env, server = [cliPath, 'lsp', '--stdio'] } = {}) {
    return new LspClient(env, server);
  }

  /** Sends initialize (resolving with its result, kept as `initializeResult`), then initialized. */
  async initialize({ folders, encodings, capabilities = {}, initialize = {} }) {
    this.initializeResult = await this.request('initialize', {
      processId: process.pid,
      rootUri: folders.length ? uriOf(folders[0]) : null,
      workspaceFolders: folders.map((f) => ({ uri: uriOf(f), name: path.basename(f) })),
      capabilities: {
        general: encodings ? { positionEncodings: encodings } : {},
        workspace: { workspaceFolders: true, didChangeWatchedFiles: { dynamicRegistration: true } },
        textDocument: { publishDiagnostics: { relatedInformation: true } },
        ...capabilities,
      },
      ...initialize,
    });
    await this.notify('initialized', {});
    return this.initializeResult;
  }

  constructor(env, server) {
    this.child = spawn(process.execPath, server, { stdio: ['pipe', 'pipe', 'pipe'], env });
    this.stderr = '';
    this.child.stderr.setEncoding('utf8');
    this.child.stderr.on('data', (chunk) => (this.stderr += chunk));
    this.exited = new Promise((resolve) => this.child.once('exit', (code) => resolve(code)));
    /** Responses whose id is null: the connection matches them to no request, so they are kept here. */
    this.answersWithoutId = [];
    this.connection = createMessageConnection(
      new TappedReader(this.child.stdout, (message) => {
        if (message?.id === null && ('error' in message || 'result' in message)) this.answersWithoutId.push(message);
      }),
      new StreamMessageWriter(this.child.stdin),
    );
    this.logs = [];
    /** Errors of the connection: anything on the server's stdout that is not a protocol message. */
    this.errors = [];
    this.connection.onError(([error]) => this.errors.push(error));
    this.registrations = [];
    /** The latest diagnostics per URI, and the waiters for the next matching publication. */
    this.published = new Map();
    this.waiters = [];
    this.versions = new Map();
    this.connection.onNotification('window/logMessage', (params) => {
      this.logs.push(params);
      for (const waiter of [...this.waiters]) if (waiter.log && waiter.test(params)) this.settle(waiter, params);
    });
    this.connection.onNotification('textDocument/publishDiagnostics', (params) => {
      this.published.set(params.uri, params.diagnostics);
      for (const waiter of [...this.waiters]) {
        if (!waiter.log && waiter.uri === params.uri && waiter.test(params.diagnostics)) this.settle(waiter, params.diagnostics);
      }
    });
    this.connection.onRequest('client/registerCapability', (params) => {
      this.registrations.push(...params.registrations);
      return null;
    });
    this.connection.listen();
  }

  settle(waiter, value) {
    this.waiters.splice(this.waiters.indexOf(waiter), 1);
    clearTimeout(waiter.timer);
    waiter.resolve(value);
  }

  wait(waiter, timeoutMs, what) {
    return new Promise((resolve, reject) => {
      Object.assign(waiter, { resolve });
      waiter.timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        reject(new Error(`no ${what} within ${timeoutMs} ms; log:\n${this.logs.map((l) => l.message).join('\n')}`));
      }, timeoutMs);
      this.waiters.push(waiter);
    });
  }

  request(method, params, token) {
    // Parameters as one object, as the protocol sends them (not as a list of arguments).
    const args = params === undefined ? [] : [ParameterStructures.byName, params];
    return this.connection.sendRequest(method, ...args, ...(token ? [token] : []));
  }

  notify(method, params) {
    if (params === undefined) return this.connection.sendNotification(method);
    return this.connection.sendNotification(method, ParameterStructures.byName, params);
  }

  /**
   * Writes one message of these body bytes (text as UTF-8) with its Content-Length header, as one write
   * of the pipe; call it when no other message is on its way, so that the frames do not interleave.
   */
  sendBody(body) {
    const bytes = Buffer.from(body);
    const frame = Buffer.concat([Buffer.from(`Content-Length: ${bytes.length}\r\n\r\n`, 'ascii'), bytes]);
    return new Promise((resolve, reject) => this.child.stdin.write(frame, (error) => (error ? reject(error) : resolve())));
  }

  /** Resolves with the first diagnostics published for `fsPath` from now on that `test` accepts. */
  diagnostics(fsPath, test = () => true, timeoutMs = 20000) {
    return this.wait({ uri: uriOf(fsPath), test }, timeoutMs, `diagnostics for ${fsPath}`);
  }

  /** Resolves with the first log message from now on that `test` accepts. */
  logged(test, timeoutMs = 60000) {
    return this.wait({ log: true, test }, timeoutMs, 'log message');
  }

  /** Resolves with the first log message that `test` accepts, one sent already or the next one. */
  loggedEver(test, timeoutMs = 60000) {
    const sent = this.logs.find(test);
    return sent ? Promise.resolve(sent) : this.logged(test, timeoutMs);
  }

  open(fsPath, text) {
    this.versions.set(fsPath, 1);
    const ext = path.extname(fsPath).slice(1);
    this.notify('textDocument/didOpen', {
      textDocument: { uri: uriOf(fsPath), languageId: ext === 'json' ? 'json' : ext, version: 1, text },
    });
  }

  /** Replaces the whole text, or the given ranges: change(path, text) or change(path, [{ range, text }]). */
  change(fsPath, changes) {
    const version = (this.versions.get(fsPath) ?? 0) + 1;
    this.versions.set(fsPath, version);
    const contentChanges = typeof changes === 'string' ? [{ text: changes }] : changes;
    this.notify('textDocument/didChange', { textDocument: { uri: uriOf(fsPath), version }, contentChanges });
  }

  at(fsPath, line, character) {
    return { textDocument: { uri: uriOf(fsPath) }, position: { line, character } };
  }

  /** Shuts the server down (once; later calls give the same promise). */
  stop() {
    this.stopping ??= this.shutdown();
    return this.stopping;
  }

  async shutdown() {
    // A server that has exited, or whose input was closed, is only waited for.
    if (this.child.exitCode === null && this.child.signalCode === null && !this.child.stdin.writableEnded) {
      try {
        await this.request('shutdown');
        await this.notify('exit');
      } catch {
        this.child.kill();
      }
    }
    const code = await this.exited;
    this.connection.dispose();
    return code;
  }
}
