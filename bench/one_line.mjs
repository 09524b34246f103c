// `tessaly check` on a source file that is one long line (a minified bundle): N references to unknown
// names on one line, for several N; the time per finding must not grow with N (every position is found
// by binary searches, not by counting the line's characters up to it).
//
//   node bench/one_line.mjs [--counts 10000,40000] [--runs 3]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { main } from '../lib/cli/main.mjs';
import { fmt, machine, median, option, table } from './common.mjs';

const counts = option('counts', '10000,40000').split(',').map(Number);
const runs = Number(option('runs', '3'));

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-one-line-'));
const write = (relative, text) => {
  fs.mkdirSync(path.dirname(path.join(folder, relative)), { recursive: true });
  fs.writeFileSync(path.join(folder, relative), text);
};
write('app/build-profile.json5', "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }] }");
write('app/entry/build-profile.json5', "{ targets: [{ name: 'default' }] }");
write('app/entry/src/main/resources/base/element/string.json', '{"string":[{"name":"title","value":"Title"}]}');

const sink = { write: () => true, isTTY: false };
const rows = [];
try {
  for (const count of counts) {
    write('app/entry/src/main/ets/bundle.js', Array.from({ length: count }, (_, i) => `$r('app.string.n${i}')`).join(','));
    const times = [];
    for (let run = 0; run <= runs; run++) {
      const started = performance.now();
      const code = await main(['check', folder, '--format', 'json'], { stdout: sink, stderr: sink, env: {}, cwd: folder });
      if (code !== 1) throw new Error(`check exited ${code}`);
      if (run > 0) times.push(performance.now() - started);
    }
    const ms = median(times);
    rows.push([count.toLocaleString("en-US"), fmt.ms(ms), ((ms * 1000) / count).toFixed(1)]);
  }
} finally {
  fs.rmSync(folder, { recursive: true, force: true });
}
console.log(`check on one line of N unknown references (${machine()}), median of ${runs} runs`);
console.log(table(['findings on the line', 'ms', 'µs per finding'], rows));
