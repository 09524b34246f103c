// `tessaly report`: translation coverage of a workspace with the findings of check, as one HTML page
// or one JSON document (coverage.mjs, html.mjs), and what changed since an earlier report (compare.mjs).
import path from 'node:path';
import { counts, summaryLine } from '../check/format.mjs';
import { check, Context, selectRules } from '../check/rules.mjs';
import { summary as scanSummary } from '../cli/tree.mjs';
import { describeWorkspace } from '../cli/workspace.mjs';
import { compareReports, readEarlierReport } from './compare.mjs';
import { measureRoots, reportDocument } from './coverage.mjs';
import { renderHtml } from './html.mjs';

export { REPORT_FORMAT_VERSION, CELL, coverageShare, measureRoots, reportDocument } from './coverage.mjs';
export { compareReports, readEarlierReport, renderHtml };

/**
 * Everything a report is made of: the document (the JSON form), the findings and the coverage of every
 * root, and the comparison with an earlier document when one is given.
 * @param {object} tessaly the loaded module
 * @param {object} model from gatherWorkspace(Async), with its source files
 * @param {{ tool: { name: string, version: string }, generated?: string, earlier?: object }} options
 */
export function makeReport(tessaly, model, { tool, generated = new Date().toISOString(), earlier = null }) {
  // One context for the rules and the coverage: what each root sees is worked out once.
  const ctx = new Context(tessaly, model);
  const findings = check(tessaly, model, { rules: selectRules(), context: ctx });
  const measured = measureRoots(ctx, findings);
  const totals = describeWorkspace(model).totals;
  const found = counts(findings);
  const checked = { elementFiles: model.elementFiles.size, sourceFiles: model.sourceFiles.size };
  const document = reportDocument(model, measured, findings, {
    tool,
    generated,
    totals,
    checkTotals: { ...found, ...checked },
    summary: { scan: scanSummary(totals), check: summaryLine(found, checked).text },
  });
  const compare = earlier ? compareReports(earlier, document) : null;
  if (compare) document.compare = compare;
  // The language directories each missing-translation finding stands for, by the position of its entry.
  const lacking = new Map();
  for (const record of measured.values()) {
    record.entries.forEach((entry, i) => {
      const names = record.languages.filter((_, l) => record.status[l][i] === 'M');
      if (names.length === 0) return;
      const at = ctx.entryLocation(entry);
      lacking.set(`${at.fsPath}\u0000${at.line}:${at.column}`, names);
    });
  }
  return {
    document,
    findings,
    html: ({ linkFrom = model.root } = {}) => renderHtml(document, { model, measured, findings, compare, linkFrom: path.resolve(linkFrom), lacking }),
  };
}
