// Positions in one text, in the three ways the server meets them:
// - code-point offsets, as ElementJsonFileReference reports them (an emoji is one step);
// - UTF-16 indexes, as JavaScript strings count (an emoji is two);
// - protocol positions { line, character }, where character counts UTF-16 code units or, when the client
//   agreed to "utf-32", code points from the start of the line.
//
// Lines end at "\n", "\r\n" or a lone "\r", as the protocol defines them. A surrogate that is not part of
// a pair counts as one code point (it is read as U+FFFD once written as UTF-8).

export const UTF16 = 'utf-16';
export const UTF32 = 'utf-32';

function isHigh(unit) {
  return unit >= 0xd800 && unit <= 0xdbff;
}
function isLow(unit) {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

export class TextLines {
  /** @param {string} text */
  constructor(text) {
    this.text = text;
    /** UTF-16 index at which each line starts. */
    this.lineStarts = [0];
    /** UTF-16 index of the high surrogate of every surrogate pair, ascending. */
    this.pairs = [];
    for (let i = 0; i < text.length; i++) {
      const unit = text.charCodeAt(i);
      if (unit === 10) this.lineStarts.push(i + 1);
      else if (unit === 13) {
        if (text.charCodeAt(i + 1) === 10) i++;
        this.lineStarts.push(i + 1);
      } else if (isHigh(unit) && isLow(text.charCodeAt(i + 1))) {
        this.pairs.push(i);
        i++;
      }
    }
  }

  /** Number of surrogate pairs that start before UTF-16 index `index`. */
  pairsBefore(index) {
    let low = 0;
    let high = this.pairs.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (this.pairs[middle] < index) low = middle + 1;
      else high = middle;
    }
    return low;
  }

  /** The UTF-16 index of a code-point offset; offsets past the end give the text's length. */
  indexOfCodePoint(offset) {
    // The k-th pair starts at code point pairs[k] - k; every pair before the offset adds one unit.
    let low = 0;
    let high = this.pairs.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (this.pairs[middle] - middle < offset) low = middle + 1;
      else high = middle;
    }
    return Math.min(offset + low, this.text.length);
  }

  /** The code-point offset of a UTF-16 index. */
  codePointOfIndex(index) {
    return index - this.pairsBefore(index);
  }

  /** The line holding UTF-16 index `index` (0-based). */
  lineOf(index) {
    let low = 0;
    let high = this.lineStarts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.lineStarts[middle] <= index) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  /** UTF-16 index just after the last character of a line, before its line break. */
  lineEnd(line) {
    if (line + 1 >= this.lineStarts.length) return this.text.length;
    let end = this.lineStarts[line + 1] - 1;
    if (end > this.lineStarts[line] && this.text.charCodeAt(end) === 10 && this.text.charCodeAt(end - 1) === 13) end--;
    return end;
  }

  /** The protocol position of a UTF-16 index. */
  positionOfIndex(index, encoding) {
    const at = Math.max(0, Math.min(index, this.text.length));
    const line = this.lineOf(at);
    const start = this.lineStarts[line];
    const character = encoding === UTF32 ? this.pairsBefore(start) - this.pairsBefore(at) + (at - start) : at - start;
    return { line, character };
  }

  /** The protocol position of a code-point offset. */
  positionOfCodePoint(offset, encoding) {
    return this.positionOfIndex(this.indexOfCodePoint(offset), encoding);
  }

  /**
   * The UTF-16 index of a protocol position. A line past the end gives the end of the text, a character
   * past the end of its line the end of that line (the protocol's rule), and a position inside a
   * surrogate pair the start of the pair.
   */
  indexOfPosition({ line, character }, encoding) {
    if (line >= this.lineStarts.length) return this.text.length;
    if (line < 0) return 0;
    const start = this.lineStarts[line];
    const end = this.lineEnd(line);
    let index;
    if (encoding === UTF32) {
      index = this.indexOfCodePoint(this.codePointOfIndex(start) + Math.max(0, character));
    } else {
      index = start + Math.max(0, character);
      if (index > start && index < end && isLow(this.text.charCodeAt(index)) && isHigh(this.text.charCodeAt(index - 1))) {
        index--;
      }
    }
    return Math.min(index, end);
  }

  /**
   * The protocol position of a 1-based line and column as the check rules count them: lines end at "\n"
   * only (a lone "\r" is a character there), columns count code points. A column past the end of its
   * line gives the end of the line.
   */
  positionOfLineColumn(line, column, encoding) {
    if (this.newlineStarts === undefined) {
      this.newlineStarts = [0];
      for (let at = this.text.indexOf('\n'); at !== -1; at = this.text.indexOf('\n', at + 1)) this.newlineStarts.push(at + 1);
    }
    const lineIndex = Math.max(0, Math.min(line - 1, this.newlineStarts.length - 1));
    const start = this.newlineStarts[lineIndex];
    let end = lineIndex + 1 < this.newlineStarts.length ? this.newlineStarts[lineIndex + 1] - 1 : this.text.length;
    if (end > start && this.text.charCodeAt(end - 1) === 13 && end < this.text.length) end--;
    const index = Math.min(this.indexOfCodePoint(this.codePointOfIndex(start) + Math.max(0, column - 1)), end);
    return this.positionOfIndex(index, encoding);
  }
}

/**
 * Applies the content changes of one `textDocument/didChange` to a text: a change with a range replaces
 * that range, one without replaces the whole text. Positions are in `encoding`.
 */
export function applyChanges(text, changes, encoding) {
  let current = text;
  for (const change of changes) {
    if (!change.range) {
      current = change.text;
      continue;
    }
    const lines = new TextLines(current);
    const start = lines.indexOfPosition(change.range.start, encoding);
    const end = Math.max(start, lines.indexOfPosition(change.range.end, encoding));
    current = current.slice(0, start) + change.text + current.slice(end);
  }
  return current;
}
