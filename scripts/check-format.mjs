// `npm run format:check`: checks that the C++ sources follow .clang-format, changing nothing.
//
//   node scripts/check-format.mjs            checks src/ and tests/native/
//   node scripts/check-format.mjs FILE|DIR…  checks only these
//
// Exit code 0 when every file is formatted, 1 when some are not (they are listed with the number of
// places clang-format would change) or clang-format cannot be run. The clang-format program is taken
// from $CLANG_FORMAT, else the first of clang-format, clang-format-19 … clang-format-14 found on PATH.
import { spawnSync } from 'node:child_process';
import { readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const DEFAULT_FOLDERS = ['src', 'tests/native'];
const EXTENSIONS = new Set(['.c', '.cc', '.cpp', '.h', '.hh', '.hpp', '.inl']);
// Code that is not ours keeps its own layout.
const THIRD_PARTY = new Set(['third_party', 'vendor', 'node_modules', 'build']);

function sources(target, found) {
  const stats = statSync(target, { throwIfNoEntry: false });
  if (!stats) throw new Error(`no such file or folder: ${path.relative(root, target) || target}`);
  if (stats.isFile()) {
    if (EXTENSIONS.has(path.extname(target))) found.push(target);
    return found;
  }
  for (const entry of readdirSync(target, { withFileTypes: true })) {
    if (entry.name.startsWith('.') || THIRD_PARTY.has(entry.name)) continue;
    const child = path.join(target, entry.name);
    if (entry.isDirectory()) sources(child, found);
    else if (entry.isFile() && EXTENSIONS.has(path.extname(entry.name))) found.push(child);
  }
  return found;
}

function findClangFormat() {
  const candidates = process.env.CLANG_FORMAT
    ? [process.env.CLANG_FORMAT]
    : ['clang-format', ...[19, 18, 17, 16, 15, 14].map((v) => `clang-format-${v}`)];
  for (const candidate of candidates) {
    const probe = spawnSync(candidate, ['--version'], { encoding: 'utf8' });
    if (probe.status === 0) return { program: candidate, version: probe.stdout.trim() };
  }
  return null;
}

const clangFormat = findClangFormat();
if (!clangFormat) {
  console.error('check-format: clang-format was not found (apt-get install clang-format, or set CLANG_FORMAT)');
  process.exit(1);
}

let files;
try {
  const targets = process.argv.length > 2 ? process.argv.slice(2) : DEFAULT_FOLDERS;
  files = targets.flatMap((target) => sources(path.resolve(root, target), [])).sort();
} catch (error) {
  console.error(`check-format: ${error.message}`);
  process.exit(1);
}

const relative = files.map((file) => path.relative(root, file));
// One run over all files; --dry-run with --Werror reports each place as "FILE:LINE:COL: error: …".
const result = spawnSync(clangFormat.program, ['--dry-run', '--Werror', '--style=file', ...relative], {
  cwd: root,
  encoding: 'utf8',
  maxBuffer: 256 * 1024 * 1024,
});
if (result.error) {
  console.error(`check-format: could not run ${clangFormat.program}: ${result.error.message}`);
  process.exit(1);
}

const places = new Map();
for (const line of result.stderr.split('\n')) {
  const match = /^(.+?):\d+:\d+: (?:error|warning): /.exec(line);
  if (match) places.set(match[1], (places.get(match[1]) ?? 0) + 1);
}
if (result.status !== 0 && places.size === 0) {
  console.error(result.stderr.trim() || `check-format: ${clangFormat.program} failed with status ${result.status}`);
  process.exit(1);
}

if (places.size === 0) {
  console.log(`check-format: ${files.length} files formatted (${clangFormat.version})`);
  process.exit(0);
}
for (const [file, count] of [...places].sort(([a], [b]) => (a < b ? -1 : 1))) {
  console.log(`${file}: ${count} ${count === 1 ? 'place' : 'places'}`);
}
console.log(
  `check-format: ${places.size} of ${files.length} files need formatting (${clangFormat.version}); ` +
    'fix one with clang-format -i FILE',
);
process.exit(1);
