// Output of any size: every command's output is made as a sequence of pieces and written as it is made,
// in blocks of a bounded size, waiting whenever the stream asks to (back-pressure), so that neither one
// string of the whole output nor an unbounded queue of writes ever exists.

/** Pieces are gathered into blocks of about this many characters before they are written. */
export const BLOCK = 64 * 1024;

/** Stands for the list of a document that is written item by item (see documentPieces). */
export const LIST = '\u0000tessaly-list\u0000';

/**
 * The pieces of `JSON.stringify(document, null, 2)` where the one value LIST in `document` stands for an
 * array of `items` (any iterable), written one item at a time: the same text, never whole.
 */
export function* documentPieces(document, items) {
  const text = JSON.stringify(document, null, 2);
  const marker = JSON.stringify(LIST);
  const at = text.indexOf(marker);
  if (at === -1) {
    yield text;
    return;
  }
  const lineStart = text.lastIndexOf('\n', at) + 1;
  const pad = /^ */.exec(text.slice(lineStart))[0];
  const newline = `\n${pad}`;
  yield text.slice(0, at);
  // The items are made into text a run at a time, as one array: stringify then runs once for many
  // items, and its "[\n" and "\n]" are cut off. Inside that array each item is one level deep already;
  // the list's own depth is added to every line. The runs are as long as keeps a piece near half a
  // block, so that pieces stay bounded whatever the items' size.
  let first = true;
  let run = [];
  let length = 1;
  const piece = () => {
    const json = JSON.stringify(run, null, 2);
    const lines = pad + json.slice(2, -2).replaceAll('\n', newline);
    length = Math.max(1, Math.min(RUN, Math.floor((run.length * BLOCK) / 2 / lines.length)));
    run = [];
    const joined = first ? `[\n${lines}` : `,\n${lines}`;
    first = false;
    return joined;
  };
  for (const item of items) {
    run.push(item);
    if (run.length >= length) yield piece();
  }
  if (run.length > 0) yield piece();
  yield first ? '[]' : `${newline}]`;
  yield text.slice(at + marker.length);
}

/** At most how many items of a list documentPieces makes into text at once. */
const RUN = 256;

/** Resolves when the stream drains, or closes or fails (then nothing more can be written anyway). */
function drained(stream) {
  return new Promise((resolve) => {
    const done = () => {
      for (const event of ['drain', 'close', 'error']) stream.off?.(event, done);
      resolve();
    };
    for (const event of ['drain', 'close', 'error']) stream.once(event, done);
  });
}

/**
 * Writes the pieces to `stream` in blocks of about BLOCK characters; when a write says the stream is full
 * (returns false) and the stream can tell when it drains, waits for that before the next block.
 */
export async function writePieces(stream, pieces, { block = BLOCK } = {}) {
  let pending = [];
  let size = 0;
  const flush = async () => {
    if (size === 0) return;
    const text = pending.length === 1 ? pending[0] : pending.join('');
    pending = [];
    size = 0;
    if (stream.write(text) === false && typeof stream.once === 'function') await drained(stream);
  };
  for (const piece of pieces) {
    pending.push(piece);
    size += piece.length;
    if (size >= block) await flush();
  }
  await flush();
}
