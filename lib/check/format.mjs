// Findings for people (grouped by file, one line per finding, a summary line), as one versioned JSON
// document, and as SARIF 2.1.0 for code-scanning services.
import path from 'node:path';
import { pathToFileURL } from 'node:url';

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
 * summary line.
 * @param {{ colours: object, display: (fsPath: string) => string, checked: { elementFiles: number, sourceFiles: number } }} options
 */
export function formatText(findings, { colours: c, display, checked }) {
  const out = [];
  const byFile = new Map();
  for (const finding of findings) {
    const list = byFile.get(finding.location.fsPath) ?? [];
    list.push(finding);
    byFile.set(finding.location.fsPath, list);
  }
  for (const [fsPath, list] of byFile) {
    out.push(c.underline(display(fsPath)));
    const positions = list.map((f) => (f.location.line === null ? '' : `${f.location.line}:${f.location.column}`));
    const width = Math.max(...positions.map((p) => p.length));
    list.forEach((finding, i) => {
      const severity =
        finding.severity === 'error' ? c.red('error  ') : finding.severity === 'note' ? c.cyan('note   ') : c.yellow('warning');
      out.push(`  ${c.dim(positions[i].padEnd(width))}  ${severity}  ${finding.message}  ${c.dim(finding.ruleId)}`);
    });
    out.push('');
  }
  const { errors, warnings, notes, files } = counts(findings);
  if (findings.length === notes && notes > 0) {
    out.push(
      c.green(
        `✔ no problems in ${plural(checked.elementFiles, 'element file')} and ${plural(checked.sourceFiles, 'source file')}` +
          ` (${plural(notes, 'note')})`,
      ),
    );
  } else if (findings.length === 0) {
    out.push(
      c.green(
        `✔ no problems in ${plural(checked.elementFiles, 'element file')} and ${plural(checked.sourceFiles, 'source file')}`,
      ),
    );
  } else {
    const line =
      `✖ ${plural(findings.length - notes, 'problem')} (${plural(errors, 'error')}, ${plural(warnings, 'warning')}) ` +
      `in ${plural(files, 'file')}${notes > 0 ? `, and ${plural(notes, 'note')}` : ''}`;
    out.push(errors > 0 ? c.bold(c.red(line)) : c.bold(c.yellow(line)));
  }
  return `${out.join('\n')}\n`;
}

function relativeTo(root, fsPath) {
  return path.relative(root, fsPath) || '.';
}

function jsonLocation(root, location) {
  return {
    path: relativeTo(root, location.fsPath),
    uri: pathToFileURL(location.fsPath).href,
    line: location.line,
    column: location.column,
    endLine: location.endLine ?? location.line,
    endColumn: location.endColumn ?? location.column,
  };
}

/** One JSON document: the rules that ran, the findings and the totals. */
export function formatJson(findings, { model, rules, tool, checked, inventory = undefined }) {
  const document = {
    version: JSON_FORMAT_VERSION,
    tool,
    workspace: { path: model.root, uri: model.uri },
    rules: rules.map((r) => ({ id: r.id, severity: r.severity, description: r.description })),
    findings: findings.map((f) => ({
      ruleId: f.ruleId,
      severity: f.severity,
      message: f.message,
      ...jsonLocation(model.root, f.location),
      related: f.related.map((r) => ({ message: r.message, ...jsonLocation(model.root, r) })),
    })),
    totals: { ...counts(findings), elementFiles: checked.elementFiles, sourceFiles: checked.sourceFiles },
    inventory,
  };
  return `${JSON.stringify(document, null, 2)}\n`;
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

/** A SARIF 2.1.0 log with one run: the rules as the driver's rules, the findings as results. */
export function formatSarif(findings, { model, rules, tool }) {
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
        results: findings.map((f) => {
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
          return result;
        }),
      },
    ],
  };
  return `${JSON.stringify(log, null, 2)}\n`;
}
