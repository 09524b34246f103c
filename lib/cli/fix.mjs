// `tessaly check --fix` and `--fix-dry-run`: the safe fix of each finding (fixes.mjs), put together
// file by file, written to disk or shown as a unified diff. A finding counts as fixed when every file
// its fix changes was written (or, in a dry run, would be).
import fs from 'node:fs';
import path from 'node:path';
import { applyEdits, combineFixes, fixesOf, unifiedDiff, writeFixes } from '../check/fixes.mjs';

const plural = (count, one, many = `${one}s`) => `${count} ${count === 1 ? one : many}`;

/** The paths a fix changes. */
function pathsOf(fix) {
  return fix.changes.map((change) => change.create ?? change.rename ?? change.fsPath);
}

/**
 * Applies (or, with `dryRun`, shows) the safe fixes of the findings. `display(fsPath)` is the path as
 * shown; `diff(text)` takes the diff of a dry run; `warn(text)` lines for people. Returns the findings
 * that are left and a summary line.
 */
export function runFixes(findings, { dryRun, display, diff, warn }) {
  const fixable = [];
  for (const finding of findings) {
    const fix = fixesOf(finding).find((f) => f.safe);
    if (fix) fixable.push({ finding, fix });
  }
  const combined = combineFixes(fixable.map(({ fix }) => fix));
  const applied = new Set(combined.applied);
  let done;
  if (dryRun) {
    // A diff writes its paths with "/" on every system (a/..., b/..., rename from/to), as patch tools read them.
    const label = (fsPath) => display(fsPath).split(path.sep).join('/');
    for (const [fsPath, { text, edits }] of combined.files) diff(unifiedDiff(label(fsPath), text, applyEdits(text, edits)));
    for (const [fsPath, text] of combined.creates) diff(unifiedDiff(label(fsPath), null, text));
    for (const { rename, to } of combined.renames) diff(`rename from ${label(rename)}\nrename to ${label(to)}\n`);
    done = new Set([...combined.files.keys(), ...combined.creates.keys(), ...combined.renames.map((r) => r.rename)]);
  } else {
    const { written, changed, failed } = writeFixes(combined, fs);
    for (const fsPath of changed) warn(`${display(fsPath)} changed on disk since it was read (or is in the way); not written`);
    for (const { fsPath, error } of failed) warn(`${display(fsPath)} not written: ${error}`);
    done = new Set(written);
  }
  const fixed = new Set();
  for (const { finding, fix } of fixable) if (applied.has(fix) && pathsOf(fix).every((p) => done.has(p))) fixed.add(finding);
  const files = new Set();
  for (const { finding, fix } of fixable) if (fixed.has(finding)) for (const p of pathsOf(fix)) files.add(p);
  const left = fixable.length - fixed.size;
  const summary =
    `${dryRun ? 'would fix' : 'fixed'} ${plural(fixed.size, 'problem')} in ${plural(files.size, 'file')}` +
    (left > 0 ? `; ${left} fixable ${left === 1 ? 'problem was' : 'problems were'} left for another run` : '');
  return { remaining: findings.filter((f) => !fixed.has(f)), summary };
}
