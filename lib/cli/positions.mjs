// Line and column of a code-point offset into a text, as editors and compilers print them.
//
// The offsets reported by ElementJsonFileReference count Unicode code points, so a character outside the
// Basic Multilingual Plane is one step, not the two UTF-16 units a JavaScript string index would count.
// Lines and columns are 1-based and columns count code points as well. "\n" ends a line; "\r\n" is one
// line break (the "\r" belongs to no column anyone can point at); a "\r" on its own is an ordinary
// character.

export class LineIndex {
  /** @param {string} text the whole file text the offsets refer to */
  constructor(text) {
    // Lines are found in UTF-16 units; each character outside the Basic Multilingual Plane (a
    // surrogate pair) before a line start makes its code-point offset one smaller.
    const pairs = [];
    const lead = /[\uD800-\uDBFF](?=[\uDC00-\uDFFF])/g;
    for (let match = lead.exec(text); match !== null; match = lead.exec(text)) pairs.push(match.index);
    // Filled into a buffer that doubles when full, then cut to the lines found.
    let starts = new Uint32Array(64);
    let lines = 1;
    let before = 0;
    for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) {
      while (before < pairs.length && pairs[before] < at) before += 1;
      if (lines === starts.length) {
        const larger = new Uint32Array(2 * lines);
        larger.set(starts);
        starts = larger;
      }
      starts[lines++] = at + 1 - before;
    }
    /**
     * Code-point offset at which each line starts; the first line starts at 0. (In a typed array, which
     * the collector has nothing to look for in: a check keeps the index of every file it reports on.)
     */
    this.lineStarts = starts.slice(0, lines);
    /** Number of code points in the text. */
    this.length = text.length - pairs.length;
  }

  /**
   * @param {number} offset code-point offset, 0 ≤ offset ≤ length
   * @returns {{ line: number, column: number }} 1-based line and column
   */
  locate(offset) {
    if (!Number.isInteger(offset) || offset < 0 || offset > this.length) {
      throw new RangeError(`offset ${offset} lies outside the text (0..${this.length})`);
    }
    // The last line start that is not after the offset.
    let low = 0;
    let high = this.lineStarts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.lineStarts[middle] <= offset) low = middle;
      else high = middle - 1;
    }
    return { line: low + 1, column: offset - this.lineStarts[low] + 1 };
  }
}
