// Makes the packages that are published: one platform package per platform, carrying only that
// platform's tessaly.node, and the tessaly package itself, which lists them all as optional dependencies
// of its own version and has no install script.
//
//   node scripts/pack-platforms.mjs [--out DIR] [--build-root DIR] [--platforms P,P] [--binary P=FILE]
//
// --out         where the staged folders and tarballs go (default build/packages/): DIR/<platform>/ and
//               DIR/tessaly/ hold what each package holds, DIR/*.tgz are the tarballs to publish.
// --build-root  the parent folder of the portable builds (default build/pack/): <root>/<platform>, by
//               scripts/build.mjs with TESSALY_PORTABLE for linux-x64 and scripts/cross-build.mjs for
//               the others. Later runs with the same folder build incrementally.
// --platforms   the platform packages to make (default: every row of lib/prebuilt.cjs).
// --binary      takes FILE as that platform's module instead of building it (repeatable): a module
//               built and checked elsewhere, packed as it is.
//
// Every Linux binary built here is built portably (static libstdc++ and libgcc, old glibc symbol
// versions) and checked with scripts/check-portable.mjs. The checkout is not written outside the build
// folders: the main package is staged from the files package.json lists, with the tree-sitter sources
// copied into the staged folder (scripts/pack-vendor.mjs --into).
// Prints one line per tarball with its size, and the tarballs' paths as JSON on the last line.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(import.meta.url);
const { TARGETS, FILE } = require('../lib/prebuilt.cjs');

function fail(message) {
  console.error(`pack-platforms: ${message}`);
  process.exit(1);
}

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  if (at < 0) return fallback;
  if (at + 1 >= process.argv.length) fail(`${name} needs a value`);
  return process.argv[at + 1];
}

const out = path.resolve(option('--out', path.join(root, 'build', 'packages')));
const buildRoot = path.resolve(option('--build-root', path.join(root, 'build', 'pack')));
const names = option('--platforms', TARGETS.map((t) => `${t.platform}-${t.arch}`).join(',')).split(',');
const given = new Map();
process.argv.forEach((arg, i) => {
  if (arg !== '--binary') return;
  const [platform, file] = (process.argv[i + 1] ?? '').split(/=(.*)/s);
  if (!file) fail('--binary needs PLATFORM=FILE');
  given.set(platform, path.resolve(file));
});
const targets = names.map((name) => TARGETS.find((t) => `${t.platform}-${t.arch}` === name) ?? fail(`unknown platform ${name}`));

/** Runs a program with its output on stderr (stdout carries only this script's own lines). */
function run(command, args, options = {}) {
  const result = spawnSync(command, args, { cwd: root, stdio: ['ignore', 2, 2], ...options });
  if (result.error) fail(`could not run ${command}: ${result.error.message}`);
  if (result.status !== 0) fail(`${command} ${args.join(' ')} failed (exit ${result.status ?? result.signal})`);
}

/** Builds the portable module of one platform and returns its path. */
function build(target) {
  const name = `${target.platform}-${target.arch}`;
  if (name === 'linux-x64' && process.platform === 'linux' && process.arch === 'x64') {
    const dir = path.join(buildRoot, name);
    run(process.execPath, [path.join(root, 'scripts', 'build.mjs'), '-DTESSALY_PORTABLE=ON'], {
      env: { ...process.env, TESSALY_BUILD_DIR: dir },
    });
    return path.join(dir, FILE);
  }
  // The cross builds: scripts/cross-build.mjs knows each toolchain, and prints the module's path last;
  // its build folders go below ours.
  const cmakeArgs = target.platform === 'linux' ? ['-DTESSALY_PORTABLE=ON'] : [];
  const result = spawnSync(process.execPath, [path.join(root, 'scripts', 'cross-build.mjs'), name, ...cmakeArgs], {
    cwd: root,
    stdio: ['ignore', 'pipe', 2],
    encoding: 'utf8',
    maxBuffer: 256 * 1024 * 1024,
    env: { ...process.env, TESSALY_CROSS_BUILD_ROOT: buildRoot },
  });
  const lines = (result.stdout ?? '').trimEnd().split('\n');
  if (result.status !== 0) {
    process.stderr.write(`${lines.join('\n')}\n`);
    fail(`${name}: the cross build failed (exit ${result.status ?? result.signal})`);
  }
  process.stderr.write(`${lines.slice(0, -1).join('\n')}\n`);
  return lines.at(-1);
}

/** `npm pack` of a staged folder into `out`; returns the tarball's path. Runs no script of the package. */
function pack(folder) {
  const result = spawnSync('npm', ['pack', '--json', '--ignore-scripts', '--pack-destination', out], {
    cwd: folder,
    encoding: 'utf8',
  });
  if (result.status !== 0) fail(`npm pack in ${folder} failed:\n${result.stderr}`);
  const [packed] = JSON.parse(result.stdout);
  return path.join(out, packed.filename);
}

const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
const licence = path.join(root, 'LICENSE');
fs.mkdirSync(out, { recursive: true });
const tarballs = [];

for (const target of targets) {
  const name = `${target.platform}-${target.arch}`;
  const binary = given.get(name) ?? build(target);
  if (!fs.existsSync(binary)) fail(`${name}: ${binary} is not there`);
  if (target.glibc && !given.has(name)) run(process.execPath, [path.join(root, 'scripts', 'check-portable.mjs'), binary]);
  const folder = path.join(out, name);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder);
  fs.copyFileSync(binary, path.join(folder, FILE));
  fs.copyFileSync(licence, path.join(folder, 'LICENSE'));
  fs.writeFileSync(
    path.join(folder, 'README.md'),
    `# ${target.package}\n\nThe native module of tessaly ${manifest.version} for ${target.description}. ` +
      'Install `tessaly` itself: npm picks this package for it on this platform.\n',
  );
  const platformManifest = {
    name: target.package,
    version: manifest.version,
    description: `The tessaly native module for ${target.description}.`,
    license: manifest.license,
    os: [target.platform],
    cpu: [target.arch],
    ...(target.libc ? { libc: [target.libc] } : {}),
    files: [FILE],
    engines: manifest.engines,
  };
  fs.writeFileSync(path.join(folder, 'package.json'), `${JSON.stringify(platformManifest, null, 2)}\n`);
  tarballs.push(pack(folder));
}

// The main package: the files package.json lists and those npm always packs, under a manifest that
// names every platform package at this exact version and keeps of the scripts only the source build.
const main = path.join(out, 'tessaly');
fs.rmSync(main, { recursive: true, force: true });
fs.mkdirSync(main);
const always = fs.readdirSync(root).filter((name) => /^(readme|licen[cs]e|changelog)/i.test(name));
for (const entry of new Set([...always, ...manifest.files.map((f) => f.replace(/\/$/, ''))])) {
  if (entry === 'vendor') continue;
  const from = path.join(root, entry);
  if (!fs.existsSync(from)) fail(`${entry}, listed in package.json's files, is not in the checkout`);
  fs.cpSync(from, path.join(main, entry), { recursive: true });
}
run(process.execPath, [path.join(root, 'scripts', 'pack-vendor.mjs'), '--into', main]);
const development = ['devDependencies', 'scripts', 'allowScripts', 'overrides'];
const published = Object.fromEntries(Object.entries(manifest).filter(([key]) => !development.includes(key)));
published.scripts = { build: manifest.scripts.build };
published.optionalDependencies = Object.fromEntries(TARGETS.map((t) => [t.package, manifest.version]));
fs.writeFileSync(path.join(main, 'package.json'), `${JSON.stringify(published, null, 2)}\n`);
tarballs.push(pack(main));

for (const tarball of tarballs) {
  console.log(`${path.relative(process.cwd(), tarball)}: ${Math.round(fs.statSync(tarball).size / 1024)} KiB`);
}
console.log(JSON.stringify(tarballs));
