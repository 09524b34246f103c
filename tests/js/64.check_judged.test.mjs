// The judged sample of `tessaly check` findings (tests/data/check, described in its README.md): each case
// workspace is checked in a temporary copy and its findings are held against the labels of judged.json.
// A true label must be reported once, with its severity; a false label (a trap) must not be reported; a
// note label may be reported as a note and as nothing more severe; nothing unlabelled may be reported.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeTree } from './support/workspace.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const bin = path.join(root, 'bin', 'tessaly.mjs');
const dataDir = path.join(root, 'tests', 'data', 'check');
const judged = JSON.parse(readFileSync(path.join(dataDir, 'judged.json'), 'utf8'));
const caseNames = readdirSync(dataDir, { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name)
  .sort();

const LABELS = [true, false, 'note'];
const SEVERITIES = ['error', 'warning', 'note'];

/**
 * What a label and a finding are matched by: rule, path and line. The labels write paths with "/", the
 * document as the system writes them (with backslashes on Windows).
 */
const place = (item) => `${item.ruleId} ${item.path.split(path.sep).join('/')}:${item.line ?? '-'}`;

function labelsOf(name) {
  return judged.findings.filter((label) => label.case === name);
}

/** Runs `tessaly check --format json` on a folder and returns its JSON document. */
function checkFolder(folder) {
  const result = spawnSync(process.execPath, [bin, 'check', folder, '--format', 'json'], { cwd: root, encoding: 'utf8' });
  assert.equal(result.error, undefined);
  // 0: nothing over the limits, 1: an error or too many warnings; anything else is no check result.
  assert.ok(result.status === 0 || result.status === 1, `exit code ${result.status}: ${result.stderr}`);
  try {
    return JSON.parse(result.stdout);
  } catch (error) {
    assert.fail(`the output is not one JSON document (${error.message}); stderr: ${result.stderr}`);
  }
}

const describeFinding = (f) => `${f.ruleId} ${f.severity} ${f.path}:${f.line ?? '-'}:${f.column ?? '-'} ${f.message}`;

/**
 * Holds the findings of one case against its labels. Returns the problems (one text each; none when the
 * findings are what the labels say) and, per label, whether it was reported.
 */
function judge(labels, document) {
  const left = [...document.findings];
  const ran = new Set(document.rules.map((rule) => rule.id));
  const take = (label, all) => {
    const taken = [];
    for (let i = 0; i < left.length; ) {
      if (place(left[i]) === place(label) && (all || taken.length === 0)) taken.push(...left.splice(i, 1));
      else i += 1;
    }
    return taken;
  };
  const problems = [];
  const outcomes = [];
  for (const label of labels) {
    if (!ran.has(label.ruleId)) problems.push(`rule ${label.ruleId} did not run, so ${place(label)} cannot be judged`);
    // A true label accounts for one finding: the same mistake reported twice leaves one over.
    const taken = take(label, label.label !== true);
    outcomes.push({ label, reported: taken.length > 0 });
    if (label.label === true) {
      if (taken.length === 0) problems.push(`not reported: ${place(label)} (${label.reason})`);
      else if (taken[0].severity !== label.severity) {
        problems.push(`reported as ${taken[0].severity}, labelled ${label.severity}: ${describeFinding(taken[0])}`);
      }
    } else if (label.label === false) {
      for (const f of taken) problems.push(`trap reported: ${describeFinding(f)} (not a mistake: ${label.reason})`);
    } else {
      for (const f of taken.filter((f) => f.severity !== 'note')) {
        problems.push(`a note at most, reported as ${f.severity}: ${describeFinding(f)}`);
      }
    }
  }
  for (const f of left) problems.push(`unlabelled: ${describeFinding(f)}`);
  return { problems, outcomes, unlabelled: left };
}

/** Per rule: findings reported, and of each label kind how many there are and how many were reported. */
function addToTally(tally, document, { outcomes, unlabelled }) {
  const row = (ruleId) => {
    if (!tally.has(ruleId)) {
      tally.set(ruleId, { reported: 0, true: [0, 0], false: [0, 0], note: [0, 0], unlabelled: 0 });
    }
    return tally.get(ruleId);
  };
  for (const f of document.findings) row(f.ruleId).reported += 1;
  for (const f of unlabelled) row(f.ruleId).unlabelled += 1;
  for (const { label, reported } of outcomes) {
    const counts = row(label.ruleId)[String(label.label)];
    counts[1] += 1;
    if (reported) counts[0] += 1;
  }
}

function tallyTable(tally) {
  const header = ['rule', 'reported', 'true reported', 'false reported', 'note reported', 'unlabelled'];
  const cell = ([reported, all]) => `${reported}/${all}`;
  const rows = [...tally.keys()].sort().map((ruleId) => {
    const r = tally.get(ruleId);
    return [ruleId, String(r.reported), cell(r.true), cell(r.false), cell(r.note), String(r.unlabelled)];
  });
  const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
  return [header, ...rows].map((r) => r.map((c, i) => (i === 0 ? c.padEnd(widths[i]) : c.padStart(widths[i]))).join('  '));
}

describe('judged check sample', () => {
  let copies;
  before(async () => {
    // The checks read copies: the checkout itself may lie below a hidden folder, which the project
    // search skips, and a check must not leave anything in the repository.
    copies = await makeTree({}, { prefix: 'tessaly-judged-' });
    for (const name of caseNames) cpSync(path.join(dataDir, name), copies.path(name), { recursive: true });
  });
  after(() => copies?.cleanup());

  it('labels places that exist in the cases, each once, and every case holds mistakes and traps', () => {
    assert.deepEqual(Object.keys(judged.cases).sort(), caseNames, 'the described cases are the case folders');
    const problems = [];
    const seen = new Set();
    for (const label of judged.findings) {
      const where = `${label.case}: ${place(label)}`;
      if (!caseNames.includes(label.case)) problems.push(`${where}: no such case`);
      if (!LABELS.includes(label.label)) problems.push(`${where}: label ${JSON.stringify(label.label)}`);
      if (!SEVERITIES.includes(label.severity)) problems.push(`${where}: severity ${label.severity}`);
      if ((label.label === 'note') !== (label.severity === 'note')) problems.push(`${where}: a note label is of severity note`);
      if (typeof label.reason !== 'string' || label.reason.trim() === '') problems.push(`${where}: no reason`);
      if (seen.has(where)) problems.push(`${where}: labelled twice`);
      seen.add(where);
      const target = path.join(dataDir, label.case, label.path);
      const stats = statSync(target, { throwIfNoEntry: false });
      if (!stats) problems.push(`${where}: ${label.path} does not exist`);
      else if (label.line !== null) {
        const lines = stats.isFile() ? readFileSync(target, 'utf8').split('\n').length : 0;
        if (!Number.isInteger(label.line) || label.line < 1 || label.line > lines) {
          problems.push(`${where}: no line ${label.line} in ${label.path}`);
        }
      }
    }
    for (const name of caseNames) {
      const kinds = new Set(labelsOf(name).map((label) => label.label === true));
      if (kinds.size !== 2) problems.push(`${name}: needs both true labels and traps`);
    }
    assert.deepEqual(problems, []);
  });

  it('reports what the labels say, case by case', async (t) => {
    const tally = new Map();
    for (const name of caseNames) {
      await t.test(name, () => {
        const document = checkFolder(copies.path(name));
        const outcome = judge(labelsOf(name), document);
        addToTally(tally, document, outcome);
        assert.ok(outcome.problems.length === 0, `${name}:\n  ${outcome.problems.join('\n  ')}`);
      });
    }
    for (const line of tallyTable(tally)) t.diagnostic(line);
  });
});
