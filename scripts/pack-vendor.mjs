// Copies the C sources the module is built from into vendor/ before `npm pack` / `npm publish`, and
// removes them again afterwards:
//
//   node scripts/pack-vendor.mjs            (prepack)   node_modules/… -> vendor/
//   node scripts/pack-vendor.mjs --clean    (postpack)  removes vendor/
//   node scripts/pack-vendor.mjs --into DIR             node_modules/… -> DIR/vendor/ (a staged package,
//                                                       scripts/pack-platforms.mjs)
//
// The published package then carries the tree-sitter runtime and the JSON grammar as plain C files with
// their licences, so a project that installs it never installs the tree-sitter npm packages (whose own
// install scripts compile JavaScript bindings we do not use). The copies come from the dev dependencies
// pinned in package-lock.json; scripts/build.mjs and cmake/tree_sitter.cmake use vendor/ when it exists.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const into = process.argv.indexOf('--into');
const vendor = path.join(into > 0 ? path.resolve(process.argv[into + 1]) : root, 'vendor');
fs.rmSync(vendor, { recursive: true, force: true });
if (process.argv.includes('--clean')) process.exit(0);

const require = createRequire(path.join(root, 'package.json'));
function packageFolder(name) {
  try {
    return path.dirname(require.resolve(`${name}/package.json`));
  } catch {
    console.error(`pack-vendor: the dev dependency ${name} is not installed; run npm ci first`);
    process.exit(1);
  }
}

// [package, [from, to] pairs relative to the package and to vendor/<package>]
const copies = [
  ['tree-sitter', [['vendor/tree-sitter/lib/src', 'lib/src'], ['vendor/tree-sitter/lib/include', 'lib/include'], ['LICENSE', 'LICENSE']]],
  ['tree-sitter-json', [['src/parser.c', 'src/parser.c'], ['src/tree_sitter', 'src/tree_sitter'], ['LICENSE', 'LICENSE']]],
];
const lines = [
  '# Vendored C sources',
  '',
  'Copied unchanged at pack time from these npm packages (the versions pinned in the repository\'s',
  'package-lock.json); each folder holds the licence of its package. The JavaScript bindings of these',
  'packages are not part of this package and are never built.',
  '',
];
for (const [name, pairs] of copies) {
  const from = packageFolder(name);
  const { version, license } = JSON.parse(fs.readFileSync(path.join(from, 'package.json'), 'utf8'));
  for (const [source, target] of pairs) {
    const src = path.join(from, source);
    if (!fs.existsSync(src)) {
      console.error(`pack-vendor: ${name} has no ${source}`);
      process.exit(1);
    }
    fs.cpSync(src, path.join(vendor, name, target), { recursive: true });
  }
  lines.push(`- \`${name}/\`: ${name}@${version} (${license})`);
}
fs.writeFileSync(path.join(vendor, 'README.md'), `${lines.join('\n')}\n`);
