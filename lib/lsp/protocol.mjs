// The one place where the language server's answers take the shapes of the protocol: the analysis
// (engine.mjs, workspace.mjs) answers with plain results (what kind of name a completion is, a finding's
// severity as check names it, Markdown text) and these turn them into protocol objects with the enums of
// the protocol library.
import { CompletionItemKind, DiagnosticSeverity, MarkupKind } from 'vscode-languageserver/node.js';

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
