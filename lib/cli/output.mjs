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
  const itemPad = `${pad}  `;
  yield text.slice(0, at);
  let first = true;
  for (const item of items) {
    const json = JSON.stringify(item, null, 2).replaceAll('\n', `\n${itemPad}`);
    yield first ? `[\n${itemPad}${json}` : `,\n${itemPad}${json}`;
    first = false;
  }
  yield first ? '[]' : `\n${pad}]`;
  yield text.slice(at + marker.length);
}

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
