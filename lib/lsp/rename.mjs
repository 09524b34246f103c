// Renaming an entry or a file resource, from its definition in an element file or from a reference in
// code or JSON. The name changes wherever the build would find the same thing: in every directory of
// every product that sees one of its definitions (its own module, the modules that reach it through a
// dependency, AppScope), in every `app.<type>.<name>` of code and `$<type>:<name>` of JSON of those
// products. A file resource is renamed by renaming its files.
import path from 'node:path';
import { renameEntryEdit } from '../check/element_edits.mjs';

/** A request the server turns down, with a message for the user (the protocol's RequestFailed). */
export class Refused extends Error {
  constructor(message) {
    super(message);
    this.code = -32803;
  }
}

const NAME = /^\w+$/;
// `sys.<type>.<name>` in code; `$<namespace>:<type>:<name>` in JSON.
const SYSTEM_REFERENCE = /(?<![\w$.])sys\.\w+\.\w+|(?<![\w$])\$\w+:\w+:\w+/g;

const keyOf = (type, name) => `${type}:${name}`;

/** Refuses when the cursor is on a reference of the system's resources. */
function refuseSystem(here) {
  const line = here.lines.lineOf(here.index);
  const start = here.lines.lineStarts[line];
  const text = here.text.slice(start, here.lines.lineEnd(line));
  const column = here.index - start;
  for (const match of text.matchAll(SYSTEM_REFERENCE)) {
    if (match.index <= column && column <= match.index + match[0].length) {
      throw new Refused(`${match[0]} is a system resource: its name is not this workspace's to change`);
    }
  }
}

/**
 * What a rename at a position works on: the target under the cursor, every definition of its key the
 * build joins to it, and the products that see them. Null when the cursor is on no name.
 */
export function renameScope(engine, params) {
  const here = engine.at(params);
  if (!here) return null;
  refuseSystem(here);
  const target = engine.target(here);
  if (!target) return null;
  const { workspace } = here;
  let products = new Set(here.products);
  let definitions = workspace.definitions([...products], target.type, target.name);
  if (definitions.length === 0) {
    throw new Refused(`there is no ${target.type} entry named '${target.name}' to rename`);
  }
  // The products that see a root holding a definition, until no more are found: a dependency's entry
  // is seen by its dependents, whose own definitions of the name are renamed with it.
  for (;;) {
    const roots = new Set(definitions.map((d) => d.directory.root));
    const seeing = new Set(products);
    for (const product of workspace.products()) {
      if ((product.visibleRoots ?? product.resourceRoots).some((root) => roots.has(root))) seeing.add(product);
    }
    if (seeing.size === products.size) break;
    products = seeing;
    definitions = workspace.definitions([...products], target.type, target.name);
  }
  return { here, target, products, definitions };
}

/** The range of the name within the target (its type and punctuation left out). */
function nameRange(engine, here, target) {
  const length = target.name.length;
  const [start, end] = target.entry ? [target.start + 1, target.end - 1] : [target.end - length, target.end];
  return engine.indexRange(here.lines, start, end);
}

export function prepareRename(engine, params) {
  const scope = renameScope(engine, params);
  if (!scope) return null;
  return { range: nameRange(engine, scope.here, scope.target), placeholder: scope.target.name };
}

/**
 * The changes of a rename as { edits: [{ fsPath, start, end, newText }], renames: [{ rename, to }] }
 * (UTF-16 indexes into the texts the engine holds). Refuses a name that is no name, one that the
 * products see already, and a file resource when `fileRenames` is false.
 */
export function renameChanges(engine, params, { fileRenames }) {
  const scope = renameScope(engine, params);
  if (!scope) return null;
  const { here, target, products, definitions } = scope;
  const newName = params.newName;
  if (typeof newName !== 'string' || !NAME.test(newName)) {
    throw new Refused(`'${newName}' is not a valid name: a name is letters, digits and underscores only`);
  }
  if (newName === target.name) return { edits: [], renames: [] };
  const { workspace } = here;
  for (const product of products) {
    const clash = workspace.definitionsOf(product).byKey.get(keyOf(target.type, newName));
    if (clash) {
      const where = path.relative(workspace.fsPath, clash[0].directory.fsPath) || clash[0].directory.name;
      throw new Refused(`${target.type} '${newName}' exists already (in ${where}); choose another name`);
    }
  }
  const edits = [];
  const renames = [];
  for (const definition of definitions) {
    if (definition.resource) {
      if (!fileRenames) {
        throw new Refused(`renaming ${target.type} '${target.name}' renames its files, which this editor cannot do (no file rename in workspace edits)`);
      }
      const file = path.basename(definition.resource.fsPath);
      const dot = file.indexOf('.');
      const to = path.join(path.dirname(definition.resource.fsPath), newName + (dot > 0 ? file.slice(dot) : ''));
      renames.push({ rename: definition.resource.fsPath, to });
    } else {
      edits.push(renameEntryEdit(definition.file, definition.entry, newName));
    }
  }
  // The references of the products: in their source files and resource JSON files, and whole-value
  // references in their element files.
  const seenBy = new Map();
  const inScope = (fsPath) => {
    let found = seenBy.get(fsPath);
    if (found === undefined) seenBy.set(fsPath, (found = workspace.productsOf(fsPath).some((p) => products.has(p))));
    return found;
  };
  const length = target.name.length;
  for (const r of workspace.references().get(keyOf(target.type, target.name)) ?? []) {
    if (!inScope(r.fsPath)) continue;
    if (r.startCodePoint === undefined) {
      edits.push({ fsPath: r.fsPath, start: r.end - length, end: r.end, newText: newName });
    } else {
      const lines = engine.linesOf(r.fsPath);
      const end = lines.indexOfCodePoint(r.endCodePoint);
      edits.push({ fsPath: r.fsPath, start: end - length, end, newText: newName });
    }
  }
  return { edits, renames };
}
