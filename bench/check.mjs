// `tessaly check` next to `tessaly scan` on the same generated workspace: both commands run in this
// process through the command line's own entry (output written to a sink), one run of each per round,
// medians of warm runs, and the ratio; the aim is check ≤ 2 × scan.
//
//   node bench/check.mjs [--runs N] [--preset huge]
//
// The workspace is generated once into bench/.cache/<preset> and reused (common.mjs).
import { fmt, machine, option, table, timeRounds, workspace } from './common.mjs';
import { main } from '../lib/cli/main.mjs';

const runs = Math.max(3, Number(option('runs', '7')));
const preset = option('preset', 'huge');
const TARGET = 2;

const { root } = workspace(preset);

/** Runs the command line with its output counted, not kept. */
async function run(args) {
  let bytes = 0;
  const sink = { write: (text) => ((bytes += text.length), true), isTTY: false };
  const code = await main(args, { stdout: sink, stderr: { write: () => true, isTTY: false }, env: {}, cwd: root });
  return { code, bytes };
}

// Both commands work and report something on this workspace before anything is timed.
const scanned = await run(['scan', root]);
const checked = await run(['check', root, '--format', 'json']);
if (scanned.code !== 0 || scanned.bytes === 0) throw new Error(`scan failed on ${root} (exit ${scanned.code})`);
if (checked.code > 1 || checked.bytes === 0) throw new Error(`check failed on ${root} (exit ${checked.code})`);

// Every round's times too: the aim holds for each run, not only for the medians.
const samples = {};
const medians = await timeRounds(
  {
    scan: () => run(['scan', root]),
    check: () => run(['check', root]),
    'check --rule unused-entry': () => run(['check', root, '--rule', 'unused-entry']),
  },
  { runs, warmup: 1, samples },
);

const ratio = medians.check / medians.scan;
console.log(`check, ${preset} preset (${machine()}), median of ${runs} runs`);
console.log(
  table(
    ['command', 'ms', '× scan'],
    Object.entries(medians).map(([name, ms]) => [name, fmt.ms(ms), fmt.ratio(ms / medians.scan)]),
  ),
);
console.log(`check / scan = ${fmt.ratio(ratio)} (aim: at most ${TARGET}×)${ratio > TARGET ? '  ABOVE THE AIM' : ''}`);
const rounds = samples.check.map((ms, i) => ms / samples.scan[i]);
const above = rounds.filter((r) => r > TARGET).length;
console.log(`each round: ${rounds.map((r) => fmt.ratio(r)).join(' ')} (${above} of ${rounds.length} above the aim)`);
