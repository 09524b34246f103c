// The order of the protocol's messages, kept before any of them reaches the protocol library. The
// library hands every request to its handler whatever came before it: a request before initialize, a
// second initialize (which would start a second worker and replace the model) and requests after
// shutdown (which the stopped worker never answers) all reach the server's handlers; and a body that
// is not JSON only fires the reader's error event, so the client waits for an answer that never comes.
// The reader made here stands between the stream and the library's connection and answers those
// messages itself, through the connection's own writer:
// - before initialize: a request gets ServerNotInitialized; a notification is dropped, exit apart;
// - a second initialize: InvalidRequest;
// - after shutdown: every request gets InvalidRequest; a notification is dropped, exit apart;
// - a body that is not JSON: a Parse error, and JSON that is no message an Invalid Request, both with
//   id null, as JSON-RPC answers what it cannot read.
import { AbstractMessageReader, ErrorCodes, Message, StreamMessageReader, StreamMessageWriter } from 'vscode-languageserver/node.js';

/** A body that is not JSON (or not text in the charset). */
class UnreadableBody extends Error {}

/** The library's JSON decoding, with its failures told apart from those of the stream. */
const JSON_DECODER = {
  name: 'application/json',
  async decode(buffer, options) {
    try {
      return JSON.parse(new TextDecoder(options.charset).decode(buffer));
    } catch (error) {
      throw new UnreadableBody(error?.message ?? String(error));
    }
  },
};

const BEFORE = 'before initialize';
const RUNNING = 'running';
const AFTER = 'after shutdown';

class LifecycleReader extends AbstractMessageReader {
  /**
   * @param reader the stream's message reader
   * @param writer the writer the connection answers through
   * @param {(message: string) => void} log where refusals go once the client may be told (after initialize)
   */
  constructor(reader, writer, log) {
    super();
    this.reader = reader;
    this.writer = writer;
    this.log = log;
    this.state = BEFORE;
    reader.onError((error) => {
      if (!(error instanceof UnreadableBody)) return this.fireError(error);
      this.tell(`a message that is not JSON was answered with a parse error: ${error.message}`);
      this.answer(null, ErrorCodes.ParseError, `Parse error: ${error.message}`);
    });
    reader.onClose(() => this.fireClose());
    reader.onPartialMessage((info) => this.firePartialMessage(info));
  }

  get shutDown() {
    return this.state === AFTER;
  }

  listen(callback) {
    return this.reader.listen((message) => {
      if (this.admit(message)) callback(message);
    });
  }

  /** Whether the connection sees the message; one it does not see is answered here, or dropped. */
  admit(message) {
    if (Message.isResponse(message)) return true;
    if (Message.isNotification(message)) return message.method === 'exit' || this.state === RUNNING;
    if (!Message.isRequest(message)) {
      // A malformed response (an object with no method) is the connection's to match to its request.
      if (message !== null && typeof message === 'object' && !Array.isArray(message) && !('method' in message)) return true;
      const id = typeof message?.id === 'string' || typeof message?.id === 'number' ? message.id : null;
      this.tell(`a message that is neither a request nor a notification was answered as invalid`);
      this.answer(id, ErrorCodes.InvalidRequest, 'Invalid Request: neither a request nor a notification');
      return false;
    }
    const { id, method } = message;
    if (this.state === BEFORE) {
      if (method !== 'initialize') {
        this.answer(id, ErrorCodes.ServerNotInitialized, `${method} before initialize`);
        return false;
      }
      this.state = RUNNING;
      return true;
    }
    if (this.state === AFTER) {
      this.answer(id, ErrorCodes.InvalidRequest, `${method} after shutdown`);
      return false;
    }
    if (method === 'initialize') {
      this.tell('a second initialize was refused; the server goes on with the first one');
      this.answer(id, ErrorCodes.InvalidRequest, 'initialize was received already');
      return false;
    }
    if (method === 'shutdown') this.state = AFTER;
    return true;
  }

  answer(id, code, message) {
    this.writer.write({ jsonrpc: '2.0', id, error: { code, message } }).catch(() => {});
  }

  /** Logs to the client while it may be sent log messages: between initialize and shutdown. */
  tell(message) {
    if (this.state === RUNNING) this.log(message);
  }

  dispose() {
    super.dispose();
    this.reader.dispose();
  }
}

/**
 * The reader and writer of a connection on these streams whose lifecycle is kept as above; the
 * reader's `shutDown` says whether shutdown was received.
 */
export function lifecycleStreams(input, output, log) {
  const writer = new StreamMessageWriter(output);
  const reader = new LifecycleReader(new StreamMessageReader(input, { contentTypeDecoder: JSON_DECODER }), writer, log);
  return { reader, writer };
}
