// Findings for people (grouped by file, one line per finding, a summary line), as one versioned JSON
// document, and as SARIF 2.1.0 for code-scanning services.
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { documentPieces, LIST } from '../cli/output.mjs';

// 2: findings may have the severity "note" (counted apart, never failing a run), and the document
// carries the workspace's inventory (projects, modules, products, resource roots, element files).
export const JSON_FORMAT_VERSION = 2;

export function counts(findings) {
  let errors = 0;
  let notes = 0;
  const files = new Set();
  for (const finding of findings) {
    if (finding.severity === 'error') errors++;
    else if (finding.severity === 'note') notes++;
    files.add(finding.location.fsPath);
  }
  return { errors, warnings: findings.length - errors - notes, notes, files: files.size };
}

const plural = (count, one, many = `${one}s`) => `${count} ${count === 1 ? one : many}`;

/**
 * The text report: findings grouped by file, each as "line:column  severity  message  rule", then a
 * summary line; as pieces, written as they are made (see lib/cli/output.mjs). Paths and messages are
 * made safe for a terminal by `safe` (control characters escaped). `totals` are counts(findings), when the
 * caller has them already.
 * @param {{ colours: object, display: (fsPath: string) => string, checked: { elementFiles: number, sourceFiles: number }, safe?: (text: string) => string, totals?: object }} options
 */
export function* textPieces(findings, { colours: c, display, checked, safe = (text) => text, totals = null }) {
  // The findings come sorted by file: each file's run is one group.
  for (let from = 0; from < findings.length; ) {
    const fsPath = findings[from].location.fsPath;
    let to = from;
    let width = 0;
    // Each finding's "line:column", made once for the width and the line.
    const positions = [];
    for (; to < findings.length && findings[to].location.fsPath === fsPath; to++) {
      const { line, column } = findings[to].location;
      const position = line === null ? '' : `${line}:${column}`;
      positions.push(position);
      if (position.length > width) width = position.length;
    }
    yield `${c.underline(safe(display(fsPath)))}\n`;
    const severities = { error: c.red('error  '), note: c.cyan('note   '), warning: c.yellow('warning') };
    for (let i = from; i < to; i++) {
      const finding = findings[i];
      const severity = finding.severity === 'error' || finding.severity === 'note' ? severities[finding.severity] : severities.warning;
      yield `  ${c.dim(positions[i - from].padEnd(width))}  ${severity}  ${safe(finding.message)}  ${c.dim(finding.ruleId)}\n`;
    }
    yield '\n';
    from = to;
  }
  const { text, tone } = summaryLine(totals ?? counts(findings), checked);
  if (tone === 'clean') yield `${c.green(text)}\n`;
  else yield `${tone === 'error' ? c.bold(c.red(text)) : c.bold(c.yellow(text))}\n`;
}

/**
 * The summary line of the text report without colours, from the counts of the findings, and its tone:
 * 'clean' (no problem, maybe notes), 'error' (an error among the problems) or 'warning'.
 */
export function summaryLine({ errors, warnings, notes, files }, checked) {
  const clean = `✔ no problems in ${plural(checked.elementFiles, 'element file')} and ${plural(checked.sourceFiles, 'source file')}`;
  if (errors + warnings === 0) return { text: notes > 0 ? `${clean} (${plural(notes, 'note')})` : clean, tone: 'clean' };
  const text =
    `✖ ${plural(errors + warnings, 'problem')} (${plural(errors, 'error')}, ${plural(warnings, 'warning')}) ` +
    `in ${plural(files, 'file')}${notes > 0 ? `, and ${plural(notes, 'note')}` : ''}`;
  return { text, tone: errors > 0 ? 'error' : 'warning' };
}

/** The text report as one string. */
export function formatText(findings, options) {
  return [...textPieces(findings, options)].join('');
}

function relativeTo(root, fsPath) {
  return path.relative(root, fsPath) || '.';
}

/**
 * The relative path and file URI of each file a document names, made once a file: a workspace's findings
 * name the same files over and over (they come grouped by file), and both are costly to make.
 */
function fileNames(root) {
  const known = new Map();
  return (fsPath) => {
    let names = known.get(fsPath);
    if (names === undefined) {
      names = { path: relativeTo(root, fsPath), uri: pathToFileURL(fsPath).href };
      known.set(fsPath, names);
    }
    return names;
  };
}

function jsonLocation(namesOf, location) {
  const names = namesOf(location.fsPath);
  return {
    path: names.path,
    uri: names.uri,
    line: location.line,
    column: location.column,
    endLine: location.endLine ?? location.line,
    endColumn: location.endColumn ?? location.column,
  };
}

/**
 * One JSON document: the rules that ran, the findings and the totals; as pieces, the findings one by one.
 * `totals` are counts(findings), when the caller has them already.
 */
export function* jsonPieces(findings, { model, rules, tool, checked, inventory = undefined, totals = null }) {
  const document = {
    version: JSON_FORMAT_VERSION,
    tool,
    workspace: { path: model.root, uri: model.uri },
    rules: rules.map((r) => ({ id: r.id, severity: r.severity, description: r.description })),
    findings: LIST,
    totals: { ...(totals ?? counts(findings)), elementFiles: checked.elementFiles, sourceFiles: checked.sourceFiles },
    inventory,
  };
  const namesOf = fileNames(model.root);
  const items = (function* () {
    for (const f of findings) {
      yield {
        ruleId: f.ruleId,
        severity: f.severity,
        message: f.message,
        ...jsonLocation(namesOf, f.location),
        related: f.related.map((r) => ({ message: r.message, ...jsonLocation(namesOf, r) })),
      };
    }
  })();
  yield* documentPieces(document, items);
  yield '\n';
}

/** The JSON document as one string. */
export function formatJson(findings, options) {
  return [...jsonPieces(findings, options)].join('');
}

/** Where a SARIF result points: relative to the workspace when inside it, else an absolute file URI. */
function sarifPhysicalLocation(root, location) {
  const relative = path.relative(root, location.fsPath);
  const inside = relative !== '' && !relative.startsWith('..') && !path.isAbsolute(relative);
  const artifactLocation = inside
    ? { uri: relative.split(path.sep).map(encodeURIComponent).join('/'), uriBaseId: 'WORKSPACE' }
    : { uri: pathToFileURL(location.fsPath).href };
  const physicalLocation = { artifactLocation };
  if (location.line !== null && location.line !== undefined) {
    physicalLocation.region = { startLine: location.line, startColumn: location.column };
    if (location.endLine) {
      physicalLocation.region.endLine = location.endLine;
      physicalLocation.region.endColumn = location.endColumn;
    }
  }
  return physicalLocation;
}

/** A SARIF 2.1.0 log with one run: the rules as the driver's rules, the findings as results; as pieces. */
export function* sarifPieces(findings, { model, rules, tool }) {
  const levels = { error: 'error', warning: 'warning', note: 'note' };
  const index = new Map(rules.map((r, i) => [r.id, i]));
  const log = {
    $schema: 'https://json.schemastore.org/sarif-2.1.0.json',
    version: '2.1.0',
    runs: [
      {
        tool: {
          driver: {
            name: tool.name,
            version: tool.version,
            rules: rules.map((r) => ({
              id: r.id,
              name: r.id,
              shortDescription: { text: r.description },
              fullDescription: { text: r.description },
              help: { text: r.help },
              defaultConfiguration: { level: levels[r.severity] },
            })),
          },
        },
        originalUriBaseIds: { WORKSPACE: { uri: `${model.uri.replace(/\/$/, '')}/` } },
        columnKind: 'unicodeCodePoints',
        results: LIST,
      },
    ],
  };
  const results = (function* () {
    for (const f of findings) {
      const result = {
        ruleId: f.ruleId,
        ruleIndex: index.get(f.ruleId),
        level: levels[f.severity],
        message: { text: f.message },
        locations: [{ physicalLocation: sarifPhysicalLocation(model.root, f.location) }],
      };
      if (f.related.length > 0) {
        result.relatedLocations = f.related.map((r, id) => ({
          id,
          physicalLocation: sarifPhysicalLocation(model.root, r),
          message: { text: r.message },
        }));
      }
      yield result;
    }
  })();
  yield* documentPieces(log, results);
  yield '\n';
}

/** The SARIF log as one string. */
export function formatSarif(findings, options) {
  return [...sarifPieces(findings, options)].join('');
}
