// What the language server knows and answers: the workspace folders with their models, the documents
// the editor holds open, and the answers to completion, definition, hover and references, in protocol
// shapes with positions in the encoding agreed with the client. Diagnostics are the check rules'
// findings, published per file whenever they change.
//
// The engine runs in the server's worker thread (worker.mjs), so that reading a workspace never blocks
// the thread that speaks the protocol.
import { isDirectory, readTextFile } from '../read_file.mjs';
import { findReferences } from '../check/index.mjs';
import { isJsonSource } from '../check/model.mjs';
import { completionItem, diagnosticSeverity, hover } from './protocol.mjs';
import { TextLines, UTF16 } from './text.mjs';
import { enclosingProject } from './folders.mjs';
import { localPath } from './params.mjs';
import path from 'node:path';
import { definitionText, isWithin, markdownCell, Workspace } from './workspace.mjs';

/** At most this many completion items are sent; a longer list is cut to the names that match the typed prefix. */
export const COMPLETION_LIMIT = 500;
/** Files larger than this are not read only to turn a position into a line and character. */
const TEXT_SIZE_LIMIT = 16 * 1024 * 1024;
/** The line tables kept for files not open, the most recently used ones. */
export const LINE_CACHE_LIMIT = 64;


// The reference being typed at the end of the text before the cursor.
const TYPING_CODE = /(?<![\w$.])app\.(?:([A-Za-z_]\w*)\.(\w*)|(\w*))$/;
const TYPING_JSON = /(?<![\w$])\$(?:([A-Za-z_]\w*):(\w*)|(\w*))$/;


export class Engine {
  /**
   * @param {object} tessaly the loaded module
   * @param {{ encoding?: string, publish: (uri: string, diagnostics: object[]) => void, log: (level: string, message: string) => void }} options
   */
  constructor(tessaly, { encoding = UTF16, publish, log }) {
    this.tessaly = tessaly;
    this.encoding = encoding;
    this.publish = publish;
    this.log = log;
    /** Workspace by folder path. */
    this.workspaces = new Map();
    /** The folder read for each editor folder: the folder itself, or the project that encloses it. */
    this.folderReads = new Map();
    /**
     * Open documents by path: { uri, text, version, lines }, `lines` made when first needed. Each change
     * makes a new record, so a record's lines are those of its text.
     */
    this.documents = new Map();
    /**
     * The lines of files not open, so that conversions do not split a text twice: the most recently used
     * LINE_CACHE_LIMIT of them, least recent first. An open document's lines are held by its record.
     */
    this.lineCache = new Map();
    /** The diagnostics last published per URI, as JSON, so that only changes are sent. */
    this.published = new Map();
  }

  // ---- paths and texts -------------------------------------------------------------------------------

  fsPathOf(uri) {
    return localPath(this.tessaly.Uri.parse(uri).fsPath);
  }

  /** The URI of a path: the one the editor used when it opened the file, else the module's file URI. */
  uriOf(fsPath) {
    return this.documents.get(fsPath)?.uri ?? this.tessaly.Uri.file(fsPath).toString();
  }

  /** The workspace folder that holds a path (the innermost one), or null. */
  workspaceOf(fsPath) {
    let best = null;
    for (const workspace of this.workspaces.values()) {
      if (isWithin(fsPath, workspace.fsPath) && (!best || workspace.fsPath.length > best.fsPath.length)) best = workspace;
    }
    return best;
  }

  /** The text positions in a file refer to: the editor's, the model's, or the file's on disk. */
  textOf(fsPath) {
    const open = this.documents.get(fsPath);
    if (open) return open.text;
    const held = this.workspaceOf(fsPath)?.textOf(fsPath);
    if (held != null) return held;
    // Gone, a folder, a FIFO or a device, or unreadable: positions are taken as they are.
    return readTextFile(fsPath, { limit: TEXT_SIZE_LIMIT });
  }

  linesOf(fsPath) {
    const open = this.documents.get(fsPath);
    if (open) {
      open.lines ??= new TextLines(open.text);
      return open.lines;
    }
    const text = this.textOf(fsPath) ?? '';
    let lines = this.lineCache.get(fsPath);
    if (lines?.text !== text) lines = new TextLines(text);
    this.lineCache.delete(fsPath);
    this.lineCache.set(fsPath, lines);
    if (this.lineCache.size > LINE_CACHE_LIMIT) this.lineCache.delete(this.lineCache.keys().next().value);
    return lines;
  }

  /** Drops the lines kept for paths that no folder holds any longer (after a folder went). */
  dropLinesOutside() {
    for (const fsPath of this.lineCache.keys()) if (!this.workspaceOf(fsPath)) this.lineCache.delete(fsPath);
    for (const [fsPath, document] of this.documents) if (!this.workspaceOf(fsPath)) delete document.lines;
  }

  /** The protocol range of [start, end) code points of a file. */
  codePointRange(fsPath, start, end) {
    const lines = this.linesOf(fsPath);
    return { start: lines.positionOfCodePoint(start, this.encoding), end: lines.positionOfCodePoint(end, this.encoding) };
  }

  indexRange(lines, start, end) {
    return { start: lines.positionOfIndex(start, this.encoding), end: lines.positionOfIndex(end, this.encoding) };
  }

  // ---- folders and documents -------------------------------------------------------------------------

  /**
   * Reads an editor's workspace folder; resolves with what was read, for the log, or null when that
   * folder is read already. A folder that holds no project but lies inside one (a module folder, say)
   * stands for that project: the project's folder is read in its place, once however many editor
   * folders lead to it.
   */
  async addFolder(fsPath) {
    if (this.folderReads.has(fsPath)) return null;
    if (this.workspaces.has(fsPath)) {
      this.folderReads.set(fsPath, fsPath);
      return null;
    }
    const folder = isDirectory(fsPath);
    if (!folder) this.log('warn', `workspace folder ${fsPath} is not a folder that can be read; it is taken as empty`);
    const started = performance.now();
    let workspace = new Workspace(this.tessaly, fsPath);
    await workspace.build();
    const project = folder && workspace.model.projects.length === 0 ? enclosingProject(this.tessaly, fsPath) : null;
    if (project !== null) {
      this.log('info', `${fsPath} holds no project; reading the project that encloses it, ${project}`);
      this.folderReads.set(fsPath, project);
      if (this.workspaces.has(project)) return null;
      workspace = new Workspace(this.tessaly, project);
      await workspace.build();
      // Another editor folder may have led to the same project meanwhile.
      if (this.workspaces.has(project)) return null;
    } else {
      this.folderReads.set(fsPath, fsPath);
    }
    return { ...this.adopt(workspace, started), requested: fsPath };
  }

  /** Takes a read workspace in; returns what it holds, for the log. */
  adopt(workspace, started) {
    this.workspaces.set(workspace.fsPath, workspace);
    const { model } = workspace;
    // Open documents whose editor text differs from the disk are read from that text.
    for (const [documentPath, document] of this.documents) {
      if (this.workspaceOf(documentPath) === workspace && workspace.textOf(documentPath) !== document.text) {
        workspace.update(documentPath, document.text);
      }
    }
    return {
      folder: workspace.fsPath,
      ms: performance.now() - started,
      projects: model.projects.length,
      elementFiles: model.elementFiles.size,
      sourceFiles: model.sourceFiles.size,
    };
  }

  /** An editor folder goes: the folder read for it goes too, unless another editor folder leads to it. */
  releaseFolder(fsPath) {
    const read = this.folderReads.get(fsPath) ?? fsPath;
    this.folderReads.delete(fsPath);
    if (![...this.folderReads.values()].includes(read)) this.removeFolder(read);
  }

  /** Reads a folder read before again from disk, whole (after more changes than are worth one at a time). */
  async rereadFolder(fsPath) {
    if (!this.workspaces.has(fsPath)) return null;
    this.removeFolder(fsPath);
    const started = performance.now();
    const workspace = new Workspace(this.tessaly, fsPath);
    await workspace.build();
    return this.adopt(workspace, started);
  }

  removeFolder(fsPath) {
    const workspace = this.workspaces.get(fsPath);
    if (!workspace) return;
    this.workspaces.delete(fsPath);
    this.dropLinesOutside();
    // Its findings go; a file that another folder also holds gets that folder's findings.
    const paths = [...workspace.findings.keys()];
    const owners = new Set(paths.map((fsPath) => this.workspaceOf(fsPath)).filter(Boolean));
    for (const owner of owners) owner.scope.full = true;
    for (const fsPath of paths) {
      const uri = this.uriOf(fsPath);
      if (this.published.delete(uri)) this.publish(uri, []);
    }
    this.checkAndPublish(owners);
  }

  /**
   * Applies an editor's or the disk's new state of a file; returns the workspace it touched, or a
   * promise of it for a build profile, whose module or project is read again asynchronously.
   */
  update(fsPath, text = null) {
    const workspace = this.workspaceOf(fsPath);
    if (!workspace) return null;
    const done = workspace.update(fsPath, text);
    if (done instanceof Promise) {
      return done.then((what) => {
        this.log('info', `${fsPath} changed: ${what}`);
        return workspace;
      });
    }
    return done === null ? null : workspace;
  }

  open(uri, text, version) {
    const fsPath = this.fsPathOf(uri);
    // While open, the file's lines are the document's.
    this.lineCache.delete(fsPath);
    this.documents.set(fsPath, { uri, text, version });
    const workspace = this.workspaceOf(fsPath);
    if (workspace && workspace.textOf(fsPath) !== text) workspace.update(fsPath, text);
    return { fsPath, workspace };
  }

  change(uri, text, version) {
    const fsPath = this.fsPathOf(uri);
    this.documents.set(fsPath, { uri, text, version });
    return this.update(fsPath, text);
  }

  /** A closed file is the disk's again. */
  close(uri) {
    const fsPath = this.fsPathOf(uri);
    const document = this.documents.get(fsPath);
    this.documents.delete(fsPath);
    const workspace = this.workspaceOf(fsPath);
    if (document && workspace && workspace.textOf(fsPath) !== null) return this.update(fsPath, null);
    return null;
  }

  saved(uri) {
    return this.update(this.fsPathOf(uri), null);
  }

  /** A file-watch event; an open file keeps the editor's text, apart from build profiles. */
  watched(uri) {
    const fsPath = this.fsPathOf(uri);
    if (this.documents.has(fsPath) && path.basename(fsPath) !== 'build-profile.json5') return null;
    return this.update(fsPath, null);
  }

  // ---- diagnostics -----------------------------------------------------------------------------------

  diagnostic(finding) {
    const { fsPath, line, column, endLine, endColumn } = finding.location;
    let range = { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } };
    if (line !== null && line !== undefined) {
      const lines = this.linesOf(fsPath);
      range = {
        start: lines.positionOfLineColumn(line, column ?? 1, this.encoding),
        end: lines.positionOfLineColumn(endLine ?? line, endColumn ?? column ?? 1, this.encoding),
      };
    }
    const diagnostic = {
      range,
      severity: diagnosticSeverity(finding.severity),
      code: finding.ruleId,
      source: 'tessaly',
      message: finding.message,
    };
    const related = (finding.related ?? []).map((r) => {
      const lines = r.line === null || r.line === undefined ? null : this.linesOf(r.fsPath);
      const start = lines ? lines.positionOfLineColumn(r.line, r.column ?? 1, this.encoding) : { line: 0, character: 0 };
      const end = lines && r.endLine ? lines.positionOfLineColumn(r.endLine, r.endColumn ?? 1, this.encoding) : start;
      return { location: { uri: this.uriOf(r.fsPath), range: { start, end } }, message: r.message ?? '' };
    });
    if (related.length > 0) diagnostic.relatedInformation = related;
    return diagnostic;
  }

  /**
   * Checks what changed in the given workspaces (all when none given) and publishes the files whose
   * diagnostics changed, and the `force` files even when unchanged. Returns the number of files published.
   */
  checkAndPublish(workspaces = this.workspaces.values(), force = []) {
    const candidates = new Map();
    for (const workspace of workspaces) {
      for (const fsPath of workspace.recheck()) candidates.set(fsPath, workspace);
    }
    for (const fsPath of force) if (!candidates.has(fsPath)) candidates.set(fsPath, this.workspaceOf(fsPath));
    const forced = new Set(force);
    let sent = 0;
    for (const [fsPath, workspace] of candidates) {
      const findings = workspace?.findings.get(fsPath) ?? [];
      const uri = this.uriOf(fsPath);
      const diagnostics = findings.map((finding) => this.diagnostic(finding));
      const json = JSON.stringify(diagnostics);
      const before = this.published.get(uri);
      if (before === json && !forced.has(fsPath)) continue;
      if (before === undefined && diagnostics.length === 0 && !forced.has(fsPath)) continue;
      if (diagnostics.length === 0) this.published.delete(uri);
      else this.published.set(uri, json);
      this.publish(uri, diagnostics);
      sent++;
    }
    return sent;
  }

  // ---- what is under the cursor ----------------------------------------------------------------------

  /** The document's path, text, lines, UTF-16 index of the position, workspace and products. */
  at(params) {
    const fsPath = this.fsPathOf(params.textDocument.uri);
    const workspace = this.workspaceOf(fsPath);
    if (!workspace) return null;
    const lines = this.linesOf(fsPath);
    const index = lines.indexOfPosition(params.position, this.encoding);
    return { fsPath, workspace, lines, text: lines.text, index, json: isJsonSource(fsPath), products: workspace.productsOf(fsPath) };
  }

  /**
   * The reference under the cursor ({ type, name, start, end } in UTF-16 indexes), or the entry whose
   * name is under it in an element file.
   */
  target(here) {
    const { lines, text, index, json, workspace, fsPath } = here;
    const line = lines.lineOf(index);
    const start = lines.lineStarts[line];
    const lineText = text.slice(start, lines.lineEnd(line));
    const column = index - start;
    for (const r of findReferences(lineText, json)) {
      if (r.index <= column && column <= r.index + r.length) {
        return { type: r.type, name: r.name, start: start + r.index, end: start + r.index + r.length };
      }
    }
    const file = workspace.model.elementFiles.get(fsPath);
    if (file) {
      const offset = lines.codePointOfIndex(index);
      const entry = file.entries.find((e) => e.nameStart <= offset && offset < e.nameEnd);
      if (entry) {
        return {
          type: entry.type,
          name: entry.name,
          start: lines.indexOfCodePoint(entry.nameStart),
          end: lines.indexOfCodePoint(entry.nameEnd),
          entry,
        };
      }
    }
    return null;
  }

  /** The range of an entry's name without its quotation marks. */
  nameRange(definition) {
    const { file, entry } = definition;
    // A file resource: the start of the file.
    if (!entry) return { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } };
    const start = entry.nameStart + 1;
    return this.codePointRange(file.fsPath, start, Math.min(entry.nameEnd, start + [...entry.name].length));
  }

  // ---- requests --------------------------------------------------------------------------------------

  completion(params) {
    const here = this.at(params);
    if (!here) return null;
    const { lines, text, index, json, fsPath } = here;
    let products = here.products;
    // Code references are completed in the files of the products' source folders only.
    if (!json) products = products.filter((p) => p.sourceDirectories.some((folder) => isWithin(fsPath, folder)));
    if (products.length === 0) return null;
    const line = lines.lineOf(index);
    const before = text.slice(lines.lineStarts[line], index);
    const typing = (json ? TYPING_JSON : TYPING_CODE).exec(before);
    if (!typing) return null;
    const [, type, namePrefix, typePrefix] = typing;
    const prefix = type === undefined ? typePrefix : namePrefix;
    const range = this.indexRange(lines, index - prefix.length, index);
    const found = products.map((p) => here.workspace.definitionsOf(p));

    if (type === undefined) {
      const counts = new Map();
      for (const { byType } of found) {
        for (const [name, names] of byType) counts.set(name, Math.max(counts.get(name) ?? 0, names.size));
      }
      const items = [...counts].map(([name, count]) =>
        completionItem({ label: name, kind: 'type', detail: `${count} ${count === 1 ? 'name' : 'names'}` }, range),
      );
      return { isIncomplete: false, items };
    }

    let all = here.workspace.completionItems(products, type);
    let isIncomplete = false;
    if (all.length > COMPLETION_LIMIT) {
      // Too many to send: the names that begin with what was typed (any case), in name order; the client
      // asks again as the typing goes on.
      const lower = prefix.toLowerCase();
      all = all.filter((item) => item.lower.startsWith(lower)).slice(0, COMPLETION_LIMIT);
      isIncomplete = true;
    }
    const items = all.map((item) => completionItem(item, range));
    return { isIncomplete, items };
  }

  definition(params) {
    const here = this.at(params);
    const target = here && this.target(here);
    if (!target || target.entry) return null;
    const definitions = here.workspace.definitions(here.products, target.type, target.name);
    return definitions.map((d) => ({ uri: this.uriOf(d.file.fsPath), range: this.nameRange(d) }));
  }

  hover(params) {
    const here = this.at(params);
    const target = here && this.target(here);
    if (!target) return null;
    const definitions = here.workspace.definitions(here.products, target.type, target.name);
    const title = `**app.${target.type}.${target.name}** · \`$${target.type}:${target.name}\``;
    const body =
      definitions.length === 0
        ? `No ${target.type} entry named ${target.name} in the resource directories of this product.`
        : [
            '| directory | value |',
            '|---|---|',
            ...definitions.map((d) => {
              const where = path.relative(here.workspace.fsPath, d.directory.fsPath) || d.directory.name;
              return `| ${markdownCell(where)} | ${markdownCell(definitionText(d))} |`;
            }),
          ].join('\n');
    return hover(`${title}\n\n${body}`, this.indexRange(here.lines, target.start, target.end));
  }

  references(params) {
    const here = this.at(params);
    const target = here && this.target(here);
    if (!target) return null;
    const key = `${target.type}:${target.name}`;
    const locations = [];
    if (params.context?.includeDeclaration) {
      for (const d of here.workspace.definitions(here.products, target.type, target.name)) {
        locations.push({ uri: this.uriOf(d.file.fsPath), range: this.nameRange(d) });
      }
    }
    for (const workspace of this.workspaces.values()) {
      for (const r of workspace.references().get(key) ?? []) {
        const range =
          r.startCodePoint === undefined
            ? this.indexRange(this.linesOf(r.fsPath), r.start, r.end)
            : this.codePointRange(r.fsPath, r.startCodePoint, r.endCodePoint);
        locations.push({ uri: this.uriOf(r.fsPath), range });
      }
    }
    return locations;
  }
}
