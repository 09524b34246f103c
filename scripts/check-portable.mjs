// Checks that a built tessaly.node loads on every glibc its platform package promises: the platform is
// read from the file's ELF header (linux-x64 or linux-arm64), the oldest glibc from that platform's row
// of lib/prebuilt.cjs (2.28 for linux-x64, 2.17 for linux-arm64, the first glibc of arm64). The module
// must need no shared library beyond libc, libm, libpthread, libdl and the platform's dynamic loader,
// bind no glibc symbol version newer than that oldest glibc, and have no symbol table. Prints the facts
// it checked; exit code 1 when a check fails.
//
//   node scripts/check-portable.mjs [FILE]     (default build/Release/tessaly.node)
//
// The portable module of each platform, and its check (scripts/pack-platforms.mjs does both):
//   linux-x64, on a linux-x64 machine:
//     TESSALY_BUILD_DIR=build/linux-x64 node scripts/build.mjs -DTESSALY_PORTABLE=ON
//     node scripts/check-portable.mjs build/linux-x64/tessaly.node
//   linux-arm64, cross-built on a linux-x64 machine (g++-aarch64-linux-gnu):
//     node scripts/cross-build.mjs linux-arm64 -DTESSALY_PORTABLE=ON
//     node scripts/check-portable.mjs build/linux-arm64/tessaly.node
//
// Reads the module with binutils' readelf and objdump. A module of another architecture than this
// machine's is read with that architecture's binutils (aarch64-linux-gnu-readelf and -objdump, from
// binutils-aarch64-linux-gnu, which g++-aarch64-linux-gnu brings; x86_64-linux-gnu-* on an arm64
// machine), or with the plain ones when they know its format (binutils-multiarch).
import { spawnSync } from 'node:child_process';
import { openSync, readSync, closeSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { TARGETS } = createRequire(import.meta.url)('../lib/prebuilt.cjs');
const file = path.resolve(process.argv[2] ?? path.join(root, 'build', 'Release', 'tessaly.node'));

// Per ELF machine number (e_machine): the platform, the GNU triple of its binutils, the BFD format
// objdump names it by, its dynamic loader.
const MACHINES = {
  62: { arch: 'x64', triple: 'x86_64-linux-gnu', format: 'elf64-x86-64', loader: 'ld-linux-x86-64.so.2' },
  183: { arch: 'arm64', triple: 'aarch64-linux-gnu', format: 'elf64-littleaarch64', loader: 'ld-linux-aarch64.so.1' },
};

function fail(message) {
  console.error(`check-portable: ${message}`);
  process.exit(1);
}

// The platform of an ELF file from its header: e_ident, then e_machine (little-endian, as both are).
function machineOf(elf) {
  const header = Buffer.alloc(20);
  let fd;
  try {
    fd = openSync(elf, 'r');
    readSync(fd, header, 0, header.length, 0);
  } catch (error) {
    fail(`cannot read ${elf}: ${error.message}`);
  } finally {
    if (fd !== undefined) closeSync(fd);
  }
  if (header.readUInt32BE(0) !== 0x7f454c46) fail(`${elf} is not an ELF file`);
  if (header[5] !== 1) fail(`${elf} is not little-endian`);
  const number = header.readUInt16LE(18);
  return MACHINES[number] ?? fail(`${elf} is for ELF machine ${number}, neither x86-64 nor aarch64`);
}

function found(command, args) {
  const result = spawnSync(command, args, { encoding: 'utf8' });
  return !result.error && result.status === 0 ? result.stdout : null;
}

// The readelf and objdump that read `machine`'s files: this machine's own for its architecture, else
// the target's binutils, else the plain ones when objdump knows the format.
function toolsFor(machine) {
  const own = machine.arch === os.arch();
  const prefixed = { readelf: `${machine.triple}-readelf`, objdump: `${machine.triple}-objdump` };
  if (!own && found(prefixed.objdump, ['--version']) !== null && found(prefixed.readelf, ['--version']) !== null) {
    return prefixed;
  }
  const plain = { readelf: 'readelf', objdump: 'objdump' };
  if (own || (found('objdump', ['-i']) ?? '').split('\n').includes(machine.format)) return plain;
  return fail(`no binutils that read ${machine.format} files: install binutils-${machine.triple} ` +
    `(apt-get install binutils-${machine.triple}) or binutils-multiarch`);
}

function tool(command, args) {
  const result = spawnSync(command, args, { encoding: 'utf8' });
  if (result.error || result.status !== 0) {
    fail(`${command} ${args.join(' ')} failed: ${result.error?.message ?? result.stderr}`);
  }
  return result.stdout;
}

const machine = machineOf(file);
const target = TARGETS.find((t) => t.platform === 'linux' && t.arch === machine.arch);
if (!target?.glibc) fail(`lib/prebuilt.cjs has no glibc row for linux-${machine.arch}`);
const maxGlibc = target.glibc;
const allowed = new Set(['libc.so.6', 'libm.so.6', 'libpthread.so.0', 'libdl.so.2', machine.loader]);
const tools = toolsFor(machine);

const problems = [];
const needed = [...tool(tools.readelf, ['-d', file]).matchAll(/\(NEEDED\)\s+Shared library: \[([^\]]+)\]/g)].map((m) => m[1]);
for (const library of needed) {
  if (!allowed.has(library)) problems.push(`needs ${library}`);
}
const dynamic = tool(tools.objdump, ['-T', file]);
const versions = [...dynamic.matchAll(/GLIBC_(\d+)\.(\d+)(?:\.(\d+))?/g)].map((m) => [
  Number(m[1]),
  Number(m[2]),
  Number(m[3] ?? 0),
]);
const compare = (a, b) => a[0] - b[0] || a[1] - b[1] || (a[2] ?? 0) - (b[2] ?? 0);
const highest = versions.sort(compare).at(-1);
const above = dynamic.split('\n').filter((line) => {
  const m = /GLIBC_(\d+)\.(\d+)/.exec(line);
  return m && compare([Number(m[1]), Number(m[2])], maxGlibc) > 0;
});
for (const line of above) problems.push(`binds ${line.trim().split(/\s+/).slice(-2).join(' ')}`);
if (/\.symtab/.test(tool(tools.readelf, ['-S', file]))) problems.push('is not stripped (has .symtab)');

const kib = Math.round(statSync(file).size / 1024);
console.log(`${path.relative(process.cwd(), file)}: linux-${machine.arch}, ${kib} KiB; needs ${needed.join(', ')}; ` +
  `highest glibc version ${highest ? `GLIBC_${highest.slice(0, highest[2] ? 3 : 2).join('.')}` : 'none'} ` +
  `(at most GLIBC_${maxGlibc.join('.')})`);
if (problems.length > 0) {
  for (const problem of problems) console.error(`check-portable: ${problem}`);
  process.exit(1);
}
