// The one place where the language server's answers take the shapes of the protocol: the analysis
// (engine.mjs, workspace.mjs) answers with plain results (what kind of name a completion is, a finding's
// severity as check names it, Markdown text) and these turn them into protocol objects with the enums of
// the protocol library.
import { CodeActionKind, CompletionItemKind, DiagnosticSeverity, MarkupKind, SymbolKind } from 'vscode-languageserver/node.js';

/** What a completion names: an element entry, a file resource, or an element type. */
const COMPLETION_KINDS = { value: CompletionItemKind.Value, file: CompletionItemKind.File, type: CompletionItemKind.Module };

/** The severities of check as the protocol has them; a note is information. */
const SEVERITIES = {
  error: DiagnosticSeverity.Error,
  warning: DiagnosticSeverity.Warning,
  note: DiagnosticSeverity.Information,
};

/** A completion item of { label, kind, detail, documentation (Markdown) } replacing `range`. */
export function completionItem({ label, kind, detail, documentation }, range) {
  const item = { label, kind: COMPLETION_KINDS[kind] ?? CompletionItemKind.Text, textEdit: { range, newText: label } };
  if (detail !== undefined) item.detail = detail;
  if (documentation !== undefined) item.documentation = { kind: MarkupKind.Markdown, value: documentation };
  return item;
}

export function diagnosticSeverity(severity) {
  return SEVERITIES[severity] ?? DiagnosticSeverity.Information;
}

/** A hover of Markdown text over `range`. */
export function hover(markdown, range) {
  return { contents: { kind: MarkupKind.Markdown, value: markdown }, range };
}

/**
 * A workspace edit of edits { uri, range, newText, version } (version null for a document the editor
 * does not hold), new files { create: uri, text } and renamed files { rename: uri, to: uri }. With
 * `documentChanges` the edit is a list of document changes in that order (new files first, renamed
 * files last); without, a map of edits by URI (it cannot make or rename files).
 */
export function workspaceEdit({ edits = [], creates = [], renames = [] }, { documentChanges = false } = {}) {
  if (!documentChanges) {
    const changes = {};
    for (const { uri, range, newText } of edits) (changes[uri] ??= []).push({ range, newText });
    return { changes };
  }
  const byUri = new Map();
  for (const { uri, range, newText, version } of edits) {
    if (!byUri.has(uri)) byUri.set(uri, { textDocument: { uri, version: version ?? null }, edits: [] });
    byUri.get(uri).edits.push({ range, newText });
  }
  const start = { line: 0, character: 0 };
  return {
    documentChanges: [
      ...creates.flatMap(({ create, text }) => [
        { kind: 'create', uri: create, options: { overwrite: false, ignoreIfExists: false } },
        { textDocument: { uri: create, version: null }, edits: [{ range: { start, end: start }, newText: text }] },
      ]),
      ...byUri.values(),
      ...renames.map(({ rename, to }) => ({ kind: 'rename', oldUri: rename, newUri: to, options: { overwrite: false } })),
    ],
  };
}

/** A code action: a quick fix attached to its diagnostics, or a refactoring. */
export function codeAction({ title, kind, diagnostics, edit, preferred }) {
  const action = { title, kind: kind === 'extract' ? CodeActionKind.RefactorExtract : CodeActionKind.QuickFix, edit };
  if (diagnostics?.length) action.diagnostics = diagnostics;
  if (preferred) action.isPreferred = true;
  return action;
}

/** An inlay hint of `label` after `position`, with a Markdown tooltip. */
export function inlayHint(position, label, tooltip) {
  const hint = { position, label, paddingLeft: true };
  if (tooltip) hint.tooltip = { kind: MarkupKind.Markdown, value: tooltip };
  return hint;
}

const SYMBOL_KINDS = { type: SymbolKind.Namespace, text: SymbolKind.String, value: SymbolKind.Constant, file: SymbolKind.File };

/** A document symbol: an element type with its entries as children, or an entry with its value as detail. */
export function documentSymbol({ name, kind, detail, range, selectionRange, children }) {
  const symbol = { name, kind: SYMBOL_KINDS[kind] ?? SymbolKind.Constant, range, selectionRange };
  if (detail !== undefined) symbol.detail = detail;
  if (children) symbol.children = children;
  return symbol;
}

/** A workspace symbol: an entry or file resource with where it is defined. */
export function symbolInformation({ name, kind, uri, range, containerName }) {
  return { name, kind: SYMBOL_KINDS[kind] ?? SymbolKind.Constant, location: { uri, range }, containerName };
}

/** A colour of a range, channels from 0 to 1. */
export function colorInformation(range, { red, green, blue, alpha }) {
  return { range, color: { red, green, blue, alpha } };
}

/** A colour presentation: its label, and the edit that writes it when it is chosen (none: nothing here changes). */
export function colorPresentation(label, textEdit) {
  return textEdit ? { label, textEdit } : { label };
}

/** A link from a range to a file. */
export function documentLink(range, target, tooltip) {
  return { range, target, tooltip };
}
