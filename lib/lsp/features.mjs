// The language server's answers that change files or show more than one name at a time: rename, code
// actions, inline values, colours, symbols and links. They work on the engine's model (engine.mjs) and
// its positions, and make their protocol shapes through protocol.mjs.
import path from 'node:path';
import { codePointsOf, itemAt, outlineOf } from '../check/element_edits.mjs';
import {
  codeAction,
  colorInformation,
  colorPresentation,
  documentLink,
  documentSymbol,
  inlayHint,
  symbolInformation,
  workspaceEdit,
} from './protocol.mjs';
import { extraction, findingFixes } from './actions.mjs';
import { formatColour, parseColour } from './colours.mjs';
import { prepareRename, Refused, renameChanges } from './rename.mjs';
import { SymbolIndex } from './symbols.mjs';
import { TextLines } from './text.mjs';
import { definitionText, markdownCell } from './workspace.mjs';

/** Inline values longer than this many code points are cut, with an ellipsis. */
export const INLAY_LENGTH = 32;
/** At most this many workspace symbols are sent. */
export const SYMBOL_LIMIT = 200;

const TEXT_TYPES = new Set(['string', 'plural']);

/** A text cut to `limit` code points, line breaks shown as spaces. */
function cut(text, limit) {
  const points = [...text.replace(/\r?\n|\r/g, ' ')];
  return points.length <= limit ? points.join('') : `${points.slice(0, limit - 1).join('')}…`;
}

/** The language a directory is for (the value of its language qualifier, lower case), or null. */
const languageOf = (directory) => directory.qualifiers?.find((q) => q.type === 'LanguageCode')?.value?.toLowerCase() ?? null;

export class Features {
  /**
   * @param {import('./engine.mjs').Engine} engine
   * @param {{ capabilities?: object, settings?: { inlayLanguage?: string } }} options the client's
   *   capabilities and the user's settings
   */
  constructor(engine, { capabilities = {}, settings = {} } = {}) {
    this.engine = engine;
    const edit = capabilities.workspace?.workspaceEdit ?? {};
    this.documentChanges = edit.documentChanges === true;
    const operations = Array.isArray(edit.resourceOperations) ? edit.resourceOperations : [];
    this.creates = this.documentChanges && operations.includes('create');
    this.fileRenames = this.documentChanges && operations.includes('rename');
    this.settings = { ...settings };
    this.symbolIndexes = new WeakMap();
    /** The lines of each element file model, made when a range in it is first asked for. */
    this.fileLines = new WeakMap();
  }

  configure(settings) {
    Object.assign(this.settings, settings);
  }

  // ---- edits ---------------------------------------------------------------------------------------

  /**
   * The workspace edit of changes (fixes.mjs), or null when the client cannot make them (a new or
   * renamed file without resource operations) or a text changed since they were made.
   */
  workspaceEdit(changes) {
    const { engine } = this;
    const edits = [];
    const creates = [];
    const renames = [];
    for (const change of changes) {
      if (change.create) {
        if (!this.creates) return null;
        creates.push({ create: engine.tessaly.Uri.file(change.create).toString(), text: change.text });
      } else if (change.rename) {
        if (!this.fileRenames) return null;
        renames.push({ rename: engine.uriOf(change.rename), to: engine.tessaly.Uri.file(change.to).toString() });
      } else {
        const lines = engine.linesOf(change.fsPath);
        if (change.text !== undefined && lines.text !== change.text) return null;
        edits.push({
          uri: engine.uriOf(change.fsPath),
          range: engine.indexRange(lines, change.start, change.end),
          newText: change.newText,
          version: engine.documents.get(change.fsPath)?.version ?? null,
        });
      }
    }
    return workspaceEdit({ edits, creates, renames }, { documentChanges: this.documentChanges });
  }

  prepareRename(params) {
    return prepareRename(this.engine, params);
  }

  rename(params) {
    const changes = renameChanges(this.engine, params, { fileRenames: this.fileRenames });
    if (!changes) return null;
    const edit = this.workspaceEdit([...changes.edits, ...changes.renames]);
    if (!edit) throw new Refused('the files changed while the rename was worked out; try again');
    return edit;
  }

  codeAction(params) {
    const { engine } = this;
    const fsPath = engine.fsPathOf(params.textDocument.uri);
    const only = Array.isArray(params.context?.only) ? params.context.only : null;
    const wanted = (kind) => !only || only.some((o) => kind === o || kind.startsWith(`${o}.`));
    const actions = [];
    if (wanted('quickfix')) {
      for (const { fix, diagnostic } of findingFixes(engine, fsPath, params.range)) {
        const edit = this.workspaceEdit(fix.changes);
        if (edit) actions.push(codeAction({ title: fix.title, kind: 'quickfix', diagnostics: [diagnostic], edit, preferred: fix.safe }));
      }
    }
    if (wanted('refactor.extract')) {
      const here = engine.at({ textDocument: params.textDocument, position: params.range.start });
      const extract = here && extraction(engine, here);
      const edit = extract && this.workspaceEdit(extract.changes);
      if (edit) actions.push(codeAction({ title: extract.title, kind: 'extract', edit }));
    }
    return actions;
  }

  // ---- inline values ---------------------------------------------------------------------------------

  /** The definition an inline value shows: the chosen language's, else base's, else the first. */
  shown(definitions) {
    const language = this.settings.inlayLanguage ? String(this.settings.inlayLanguage) : null;
    if (language) {
      const lower = language.toLowerCase();
      const exact = definitions.find((d) => d.directory.name === language);
      const same = exact ?? definitions.find((d) => languageOf(d.directory) === lower.split(/[-_]/)[0]);
      if (same) return same;
    }
    return definitions.find((d) => d.directory.kind === 'base') ?? definitions[0];
  }

  inlayHint(params) {
    const { engine } = this;
    const fsPath = engine.fsPathOf(params.textDocument.uri);
    const workspace = engine.workspaceOf(fsPath);
    const source = workspace?.model.sourceFiles.get(fsPath) ?? workspace?.model.resourceJson.get(fsPath);
    if (!source) return [];
    const lines = engine.linesOf(fsPath);
    if (lines.text !== source.text) return [];
    const from = lines.indexOfPosition(params.range.start, engine.encoding);
    const to = lines.indexOfPosition(params.range.end, engine.encoding);
    const products = workspace.productsOf(fsPath);
    const hints = [];
    const labels = new Map();
    for (const r of source.references) {
      const end = r.index + r.length;
      if (end < from || r.index > to) continue;
      const key = `${r.type}:${r.name}`;
      let label = labels.get(key);
      if (label === undefined) {
        const definitions = workspace.definitions(products, r.type, r.name);
        const chosen = definitions.length > 0 ? this.shown(definitions) : null;
        label = chosen ? { text: cut(definitionText(chosen), INLAY_LENGTH), tooltip: `${markdownCell(definitionText(chosen))} (${chosen.directory.name})` } : null;
        labels.set(key, label);
      }
      if (label) hints.push(inlayHint(lines.positionOfIndex(end, engine.encoding), label.text, label.tooltip));
    }
    return hints;
  }

  // ---- colours ---------------------------------------------------------------------------------------

  /** The colour entry a colour reference or value comes from: the entry holding the colour value. */
  colourEntry(workspace, products, type, name, depth = 0) {
    if (type !== 'color' || depth > 8) return null;
    const definitions = workspace.definitions(products, type, name);
    const chosen = definitions.find((d) => d.directory.kind === 'base' && d.entry) ?? definitions.find((d) => d.entry);
    if (!chosen) return null;
    const value = chosen.entry.isString ? chosen.entry.value : '';
    const colour = parseColour(value);
    if (colour) return { entry: chosen.entry, colour };
    const reference = /^\$color:(\w+)$/.exec(value);
    return reference ? this.colourEntry(workspace, chosen.directory.root.products, 'color', reference[1], depth + 1) : null;
  }

  /**
   * The protocol range of code points [start, end) of an element file: through the lines kept with the
   * file's model, so that answers naming entries of many files (workspace symbols) split each file once.
   */
  fileRange(file, start, end) {
    let lines = this.fileLines.get(file);
    if (lines?.text !== file.content) this.fileLines.set(file, (lines = new TextLines(file.content)));
    const { encoding } = this.engine;
    return { start: lines.positionOfCodePoint(start, encoding), end: lines.positionOfCodePoint(end, encoding) };
  }

  /** The range of an entry's value without its quotation marks, in its file's text. */
  valueRange(entry) {
    return this.fileRange(entry.file, entry.valueStart + 1, entry.valueEnd - 1);
  }

  /** The colours of a file: [{ range, colour, entry }]. */
  colours(fsPath) {
    const { engine } = this;
    const workspace = engine.workspaceOf(fsPath);
    if (!workspace) return [];
    const file = workspace.model.elementFiles.get(fsPath);
    if (file) {
      if (engine.linesOf(fsPath).text !== file.content) return [];
      return file.entries
        .filter((e) => e.type === 'color' && e.isString && parseColour(e.value))
        .map((entry) => ({ range: this.valueRange(entry), colour: parseColour(entry.value), entry }));
    }
    const source = workspace.model.sourceFiles.get(fsPath);
    const lines = engine.linesOf(fsPath);
    if (!source || lines.text !== source.text) return [];
    const products = workspace.productsOf(fsPath);
    const found = [];
    for (const r of source.references) {
      if (r.type !== 'color') continue;
      const hit = this.colourEntry(workspace, products, r.type, r.name);
      if (hit) found.push({ range: engine.indexRange(lines, r.index, r.index + r.length), ...hit });
    }
    return found;
  }

  documentColor(params) {
    return this.colours(this.engine.fsPathOf(params.textDocument.uri)).map(({ range, colour }) => colorInformation(range, colour));
  }

  /**
   * The presentation of a colour chosen for a range: the entry's value written in its own notation. In
   * an element file the value is replaced in place; for a reference in code, the entry's file is
   * edited through `applyEdit` (a presentation edits only the document it is asked for) and the
   * reference is left as it is.
   */
  colorPresentation(params, applyEdit) {
    const fsPath = this.engine.fsPathOf(params.textDocument.uri);
    const same = (a, b) => a.line === b.line && a.character === b.character;
    const hit = this.colours(fsPath).find((c) => same(c.range.start, params.range.start));
    if (!hit) return [];
    const label = formatColour(params.color, hit.entry.value);
    if (hit.entry.file.fsPath === fsPath) return [colorPresentation(label, { range: hit.range, newText: label })];
    const range = this.valueRange(hit.entry);
    if (label !== hit.entry.value) {
      applyEdit?.(
        workspaceEdit(
          { edits: [{ uri: this.engine.uriOf(hit.entry.file.fsPath), range, newText: label, version: this.engine.documents.get(hit.entry.file.fsPath)?.version ?? null }] },
          { documentChanges: this.documentChanges },
        ),
      );
    }
    return [colorPresentation(label)];
  }

  // ---- symbols and links -----------------------------------------------------------------------------

  documentSymbol(params) {
    const { engine } = this;
    const fsPath = engine.fsPathOf(params.textDocument.uri);
    const file = engine.workspaceOf(fsPath)?.model.elementFiles.get(fsPath);
    const lines = engine.linesOf(fsPath);
    if (!file || lines.text !== file.content) return [];
    const root = outlineOf(file);
    const at = codePointsOf(file);
    const byMember = new Map();
    for (const entry of file.entries) {
      const start = at.index(entry.nameStart);
      const place = itemAt(root, start);
      if (!place) continue;
      let children = byMember.get(place.member);
      if (!children) byMember.set(place.member, (children = []));
      children.push(
        documentSymbol({
          name: entry.name,
          kind: TEXT_TYPES.has(entry.type) ? 'text' : 'value',
          detail: cut(entry.text, 80),
          range: engine.indexRange(lines, place.item.value.start, place.item.value.end),
          selectionRange: engine.indexRange(lines, start + 1, at.index(entry.nameEnd) - 1),
        }),
      );
    }
    return [...byMember].map(([member, children]) =>
      documentSymbol({
        name: member.key,
        kind: 'type',
        detail: `${children.length} ${children.length === 1 ? 'entry' : 'entries'}`,
        range: engine.indexRange(lines, member.keyStart, member.value.end),
        selectionRange: engine.indexRange(lines, member.keyStart, member.keyEnd),
        children,
      }),
    );
  }

  symbolIndex(workspace) {
    let index = this.symbolIndexes.get(workspace);
    if (!index || index.generation !== workspace.generation || index.model !== workspace.model) {
      index = new SymbolIndex(workspace);
      this.symbolIndexes.set(workspace, index);
    }
    return index;
  }

  workspaceSymbol(params) {
    const { engine } = this;
    const query = typeof params?.query === 'string' ? params.query : '';
    const found = [];
    for (const workspace of engine.workspaces.values()) {
      for (const hit of this.symbolIndex(workspace).search(query, SYMBOL_LIMIT)) found.push({ workspace, ...hit });
    }
    found.sort((a, b) => a.rank - b.rank || a.order - b.order);
    return found.slice(0, SYMBOL_LIMIT).map(({ workspace, definition, name, type }) => {
      const where = path.relative(workspace.fsPath, definition.directory.fsPath) || definition.directory.name;
      const range = definition.entry
        ? this.entryNameRange(definition.entry)
        : { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } };
      return symbolInformation({
        name,
        kind: definition.resource ? 'file' : TEXT_TYPES.has(type) ? 'text' : 'value',
        uri: engine.uriOf(definition.file.fsPath),
        range,
        containerName: `${type} · ${where}`,
      });
    });
  }

  entryNameRange(entry) {
    return this.fileRange(entry.file, entry.nameStart + 1, entry.nameEnd - 1);
  }

  documentLink(params) {
    const { engine } = this;
    const fsPath = engine.fsPathOf(params.textDocument.uri);
    const workspace = engine.workspaceOf(fsPath);
    const source = workspace?.model.sourceFiles.get(fsPath) ?? workspace?.model.resourceJson.get(fsPath);
    const lines = engine.linesOf(fsPath);
    if (!source || lines.text !== source.text) return [];
    const products = workspace.productsOf(fsPath);
    const links = [];
    for (const r of source.references) {
      const definitions = workspace.definitions(products, r.type, r.name).filter((d) => d.resource);
      if (definitions.length === 0) continue;
      const target = definitions.find((d) => d.directory.kind === 'base') ?? definitions[0];
      links.push(
        documentLink(
          engine.indexRange(lines, r.index, r.index + r.length),
          engine.uriOf(target.resource.fsPath),
          path.relative(workspace.fsPath, target.resource.fsPath),
        ),
      );
    }
    return links;
  }
}

/** The requests Features answers, by the name the worker is asked with. */
export const FEATURE_REQUESTS = new Set([
  'prepareRename',
  'rename',
  'codeAction',
  'inlayHint',
  'documentColor',
  'colorPresentation',
  'documentSymbol',
  'workspaceSymbol',
  'documentLink',
]);
