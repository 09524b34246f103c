// Checks that a built tessaly.node loads on any linux-x64 glibc from 2.28 on: it needs no shared library
// beyond libc, libm, libpthread, libdl and the dynamic loader, binds no glibc symbol version above 2.28,
// and has no symbol table. Prints the facts it checked.
//
//   node scripts/check-portable.mjs [FILE]     (default prebuilds/linux-x64/tessaly.node)
//
// Needs objdump and readelf (binutils). Exit code 1 when a check fails.
import { spawnSync } from 'node:child_process';
import { statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const file = path.resolve(process.argv[2] ?? path.join(root, 'prebuilds', 'linux-x64', 'tessaly.node'));
const ALLOWED = new Set(['libc.so.6', 'libm.so.6', 'libpthread.so.0', 'libdl.so.2', 'ld-linux-x86-64.so.2']);
const MAX_GLIBC = [2, 28];

function tool(command, args) {
  const result = spawnSync(command, args, { encoding: 'utf8' });
  if (result.error || result.status !== 0) {
    console.error(`check-portable: ${command} ${args.join(' ')} failed: ${result.error?.message ?? result.stderr}`);
    process.exit(1);
  }
  return result.stdout;
}

const problems = [];
const needed = [...tool('readelf', ['-d', file]).matchAll(/\(NEEDED\)\s+Shared library: \[([^\]]+)\]/g)].map((m) => m[1]);
for (const library of needed) {
  if (!ALLOWED.has(library)) problems.push(`needs ${library}`);
}
const versions = [...tool('objdump', ['-T', file]).matchAll(/GLIBC_(\d+)\.(\d+)(?:\.(\d+))?/g)].map((m) => [
  Number(m[1]),
  Number(m[2]),
  Number(m[3] ?? 0),
]);
const compare = (a, b) => a[0] - b[0] || a[1] - b[1] || (a[2] ?? 0) - (b[2] ?? 0);
const highest = versions.sort(compare).at(-1);
const above = [...tool('objdump', ['-T', file]).split('\n')].filter((line) => {
  const m = /GLIBC_(\d+)\.(\d+)/.exec(line);
  return m && compare([Number(m[1]), Number(m[2])], MAX_GLIBC) > 0;
});
for (const line of above) problems.push(`binds ${line.trim().split(/\s+/).slice(-2).join(' ')}`);
if (/\.symtab/.test(tool('readelf', ['-S', file]))) problems.push('is not stripped (has .symtab)');

const kib = Math.round(statSync(file).size / 1024);
console.log(`${path.relative(process.cwd(), file)}: ${kib} KiB; needs ${needed.join(', ')}; highest glibc version ` +
  `${highest ? `GLIBC_${highest.slice(0, highest[2] ? 3 : 2).join('.')}` : 'none'}`);
if (problems.length > 0) {
  for (const problem of problems) console.error(`check-portable: ${problem}`);
  process.exit(1);
}
