// The workspace symbols of one folder: every entry and file resource of every resource directory,
// searched by a fuzzy match on the name. Names are ranked exact, prefix, substring, subsequence (letter
// case ignored), then by name. The index keeps each distinct name once in flat arrays, with a mask of
// the characters it holds, so that a query skips at once the names that lack one of its characters.

export const EXACT = 0;
export const PREFIX = 1;
export const SUBSTRING = 2;
export const SUBSEQUENCE = 3;

/** A bit for each of a-z, 0-9 and _, and one for any other character. */
function maskOf(lower) {
  let mask = 0;
  for (let i = 0; i < lower.length; i++) {
    const c = lower.charCodeAt(i);
    if (c >= 97 && c <= 122) mask |= 1 << (c - 97);
    else if (c >= 48 && c <= 57) mask |= 1 << (26 + ((c - 48) % 5));
    else mask |= 1 << 31;
  }
  return mask;
}

function isSubsequence(query, name) {
  let at = 0;
  for (let i = 0; i < name.length && at < query.length; i++) if (name.charCodeAt(i) === query.charCodeAt(at)) at++;
  return at === query.length;
}

export class SymbolIndex {
  constructor(workspace) {
    this.workspace = workspace;
    this.generation = workspace.generation;
    this.model = workspace.model;
    /** Distinct names, in name order, their lower case, masks, and definitions ({ type, definition }). */
    const byName = new Map();
    for (const root of workspace.model.resourceRoots.values()) {
      for (const directory of root.directories) {
        for (const file of directory.elementFiles) {
          for (const entry of file.entries) {
            let list = byName.get(entry.name);
            if (!list) byName.set(entry.name, (list = []));
            list.push({ type: entry.type, definition: { file, entry, directory } });
          }
        }
        for (const resource of directory.files ?? []) {
          let list = byName.get(resource.name);
          if (!list) byName.set(resource.name, (list = []));
          list.push({ type: resource.type, definition: { file: { fsPath: resource.fsPath }, resource, directory } });
        }
      }
    }
    this.names = [...byName.keys()].sort();
    this.lower = this.names.map((name) => name.toLowerCase());
    this.masks = new Int32Array(this.lower.map(maskOf));
    this.definitions = this.names.map((name) => {
      // Base directories first, so that a name's first symbol is the one lookups find first.
      const list = byName.get(name);
      return [...list.filter((d) => d.definition.directory.kind === 'base'), ...list.filter((d) => d.definition.directory.kind !== 'base')];
    });
  }

  /**
   * The best `limit` definitions for a query: [{ name, type, definition, rank, order }], `order` the
   * name's place in name order. An empty query gives the first names.
   */
  search(query, limit) {
    const q = query.toLowerCase();
    const mask = maskOf(q);
    const buckets = [[], [], [], []];
    /** Definitions taken so far in the buckets better than each rank, to stop filling a rank that cannot show. */
    const counts = [0, 0, 0, 0];
    const { names, lower, masks, definitions } = this;
    for (let i = 0; i < names.length; i++) {
      if ((masks[i] & mask) !== mask) continue;
      const name = lower[i];
      let rank;
      if (name === q) rank = EXACT;
      else if (name.startsWith(q)) rank = PREFIX;
      else if (name.includes(q)) rank = SUBSTRING;
      else if (isSubsequence(q, name)) rank = SUBSEQUENCE;
      else continue;
      let better = 0;
      for (let r = 0; r < rank; r++) better += counts[r];
      if (better >= limit) continue;
      buckets[rank].push(i);
      counts[rank] += definitions[i].length;
    }
    const found = [];
    for (let rank = 0; rank < buckets.length && found.length < limit; rank++) {
      for (const i of buckets[rank]) {
        for (const { type, definition } of definitions[i]) {
          if (found.length >= limit) break;
          found.push({ name: names[i], type, definition, rank, order: i });
        }
        if (found.length >= limit) break;
      }
    }
    return found;
  }
}
