// The published packages, installed from a registry as users install them. scripts/pack-platforms.mjs
// makes the tessaly package and a platform package per platform; they are published to a private
// registry on 127.0.0.1 (verdaccio, no uplinks: tessaly's own dependencies are published there too, from
// the checkout's node_modules), and `npm install tessaly` runs in empty projects against it:
// - on this machine (linux-x64), with no cmake, g++ or c++ on PATH and npm's strictest install-script
//   policy: the linux-x64 package alone is installed, nothing is built, no install script exists or
//   runs, npm prints no install-script warning, and require, import, the command line and the type
//   declarations work;
// - the same with optional dependencies left out: the loader names the platform and the one command
//   that builds from source, and that command makes it work;
// - as npm installs for Windows on x64 (--os=win32 --cpu=x64) and for Linux on arm64 (--cpu=arm64):
//   the one platform package of that platform is installed, and loaded and used by that platform's
//   Node.js under Wine or qemu. pack-platforms builds both modules with the cross toolchains (the arm64
//   one portable, for glibc 2.17). Where a platform's cross compiler or emulator is missing, its package
//   is packed from a stand-in file, and only npm's choice by the os, cpu and libc fields is checked.
// Everything is built and packed in a scratch folder: the checkout is never written, and the other test
// files, which run at the same time, load the module of the checkout all along.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  closeSync,
  cpSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readdirSync,
  readFileSync,
  realpathSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startRegistry } from './support/local_registry.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const { TARGETS } = createRequire(import.meta.url)('../../lib/prebuilt.cjs');
const manifest = JSON.parse(readFileSync(path.join(root, 'package.json'), 'utf8'));

// The child npm must not see the variables of an enclosing `npm test`, nor a module path override,
// nor the sanitizer runtime that the sanitizer run preloads: the children load the packed modules, not
// the sanitizer build, and Node.js itself leaks at exit what LeakSanitizer would report of npm.
const SANITIZER_VARIABLES = new Set(['LD_PRELOAD', 'ASAN_OPTIONS', 'LSAN_OPTIONS', 'UBSAN_OPTIONS']);
const baseEnv = Object.fromEntries(
  Object.entries(process.env).filter(
    ([name]) => !/^npm_/i.test(name) && !name.startsWith('TESSALY_') && !SANITIZER_VARIABLES.has(name),
  ),
);

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { env: baseEnv, encoding: 'utf8', maxBuffer: 64 * 1024 * 1024, ...options });
  assert.equal(result.error, undefined, `${command} could not be run`);
  assert.equal(result.status, 0, `${command} ${args.join(' ')} failed:\n${result.stdout}\n${result.stderr}`);
  return result;
}

function npmMissing() {
  const probe = spawnSync('npm', ['--version'], { env: baseEnv, encoding: 'utf8' });
  return probe.status === 0 ? false : 'npm is not available: the packages cannot be packed or installed';
}

/** Whether this npm has the install-script policy (allowScripts, --strict-allow-scripts). */
function npmKnowsStrictScripts() {
  const known = spawnSync('npm', ['config', 'get', 'strict-allow-scripts'], { env: baseEnv, encoding: 'utf8' });
  return known.status === 0 && ['true', 'false'].includes(known.stdout.trim());
}

const TOP_LEVEL = [
  'CHANGELOG.md',
  'CMakeLists.txt',
  'LICENSE',
  'README.md',
  'data/unicode/LICENSE',
  'index.d.ts',
  'package.json',
  'scripts/build.mjs',
];
const FOLDERS = ['bin/', 'cmake/', 'examples/', 'lib/', 'src/', 'vendor/'];
const platformName = (t) => `${t.platform}-${t.arch}`;

/**
 * The pinned Node.js binary of a platform (scripts/platform/nodes.json) where scripts/cross-build.mjs
 * has fetched it already (.ci/run does, before the tests), or null: the test itself downloads nothing.
 */
function fetchedNode(name) {
  const pin = JSON.parse(readFileSync(path.join(root, 'scripts', 'platform', 'nodes.json'), 'utf8'))[name];
  const unpacked = path.join(root, 'build', 'platform-node', `${pin.package}-${pin.version}`);
  const binary = path.join(unpacked, ...pin.binary.split('/'));
  // cross-build.mjs writes the pinned hash beside the binary once the tarball matched it.
  const stamp = path.join(unpacked, 'integrity');
  return existsSync(binary) && existsSync(stamp) && readFileSync(stamp, 'utf8') === pin.integrity ? binary : null;
}
const notFetched = (name) => `the ${name} Node.js is not fetched (node scripts/cross-build.mjs ${name} --node)`;

/** Why the arm64 module cannot be built and run here, or false. */
function arm64Missing() {
  for (const tool of ['aarch64-linux-gnu-g++', 'qemu-aarch64-static']) {
    if (spawnSync('sh', ['-c', `command -v ${tool}`], { env: baseEnv }).status !== 0) return `${tool} is not installed`;
  }
  if (!existsSync('/usr/aarch64-linux-gnu/lib')) return 'the arm64 C library (/usr/aarch64-linux-gnu) is not installed';
  return fetchedNode('linux-arm64') ? false : notFetched('linux-arm64');
}
const arm64 = arm64Missing();

/** Wine's loader (Debian's wine64 keeps it in /usr/lib/wine), or null. */
function wineProgram(name) {
  const found = spawnSync('sh', ['-c', `command -v ${name} || command -v /usr/lib/wine/${name}`], { env: baseEnv, encoding: 'utf8' });
  return found.status === 0 ? found.stdout.trim().split('\n')[0] : null;
}
const wine = wineProgram('wine64');

/** Why the Windows module cannot be built and run here, or false. */
function win32Missing() {
  if (spawnSync('sh', ['-c', 'command -v x86_64-w64-mingw32-g++-posix'], { env: baseEnv }).status !== 0) {
    return 'the mingw-w64 cross compiler (g++-mingw-w64-x86-64-posix) is not installed';
  }
  if (!wine) return 'wine64 is not installed';
  return fetchedNode('win32-x64') ? false : notFetched('win32-x64');
}
const win32 = win32Missing();

/** Milliseconds taken by `fn`. */
function timed(fn) {
  const start = process.hrtime.bigint();
  const value = fn();
  return [value, Number(process.hrtime.bigint() - start) / 1e6];
}

/** A folder for PATH holding links to the named programs only (found on the current PATH). */
function binFolder(folder, programs) {
  mkdirSync(folder);
  for (const program of programs) {
    const found = spawnSync('sh', ['-c', `command -v ${program}`], { env: baseEnv, encoding: 'utf8' }).stdout.trim();
    assert.ok(found, `${program} is on PATH`);
    symlinkSync(found, path.join(folder, program));
  }
  return folder;
}

/** The files of a tarball, sorted, without the leading package/. */
function listing(tarball) {
  return run('tar', ['-tzf', tarball]).stdout.split('\n').filter(Boolean).map((f) => f.replace(/^package\//, '')).sort();
}

function tarballManifest(tarball) {
  return JSON.parse(run('tar', ['-xzOf', tarball, 'package/package.json']).stdout);
}

/** The platform packages installed in a project, by name. */
function platformPackages(project) {
  const scope = path.join(project, 'node_modules', '@tessaly');
  return existsSync(scope) ? readdirSync(scope).map((name) => `@tessaly/${name}`).sort() : [];
}

/** An empty project that installs tessaly. */
function emptyProject(folder) {
  mkdirSync(folder, { recursive: true });
  writeFileSync(path.join(folder, 'package.json'), JSON.stringify({ name: 'consumer', version: '1.0.0', private: true }));
  return folder;
}

/** require, import, the tessaly command on a small workspace and the TypeScript declarations. */
function worksEverywhere(project, runEnv) {
  const opts = { cwd: project, env: runEnv };
  const script =
    "const t = require('tessaly');\n" +
    "const loaded = Object.keys(require.cache).filter((file) => file.endsWith('.node'));\n" +
    "process.stdout.write(JSON.stringify({ uri: t.Uri.file('/x').toString(), loaded }));";
  const required = JSON.parse(run('node', ['-e', script], opts).stdout);
  const imported = run(
    'node',
    [
      '--input-type=module',
      '-e',
      "import { QualifierUtils, Uri } from 'tessaly';\n" +
        "process.stdout.write(JSON.stringify([QualifierUtils.analyzeQualifier('zh_CN'), Uri.parse('https://B\u00fccher.example/').host]));",
    ],
    opts,
  ).stdout;
  assert.deepEqual(JSON.parse(imported), [
    [
      { qualifierType: 'LanguageCode', qualifierValue: 'zh' },
      { qualifierType: 'RegionCode', qualifierValue: 'CN' },
    ],
    'xn--bcher-kva.example',
  ]);

  // The walk skips node_modules, so the shipped example is scanned from a copy, as the README says.
  rmSync(path.join(project, 'example'), { recursive: true, force: true });
  cpSync(path.join(project, 'node_modules', 'tessaly', 'examples', 'workspace'), path.join(project, 'example'), { recursive: true });
  const tree = run(path.join(project, 'node_modules', '.bin', 'tessaly'), ['scan', 'example'], opts).stdout;
  assert.match(tree, /^\S.*\n├── project notes\n[^]*└── project shop\n/);

  const tsc = path.join(root, 'node_modules', 'typescript', 'bin', 'tsc');
  assert.ok(existsSync(tsc), 'typescript (a dev dependency) is installed');
  writeFileSync(
    path.join(project, 'check.ts'),
    "import { Uri, Project } from 'tessaly';\n" +
      "export const u: Uri = Uri.file('/x');\n" +
      'export const p: Project | null = null;\n',
  );
  const strict = ['--noEmit', '--strict', '--module', 'nodenext', '--moduleResolution', 'nodenext'];
  run('node', [tsc, ...strict, 'check.ts'], opts);
  assert.equal(required.uri, 'file:///x');
  return required.loaded;
}

/**
 * tessaly's own dependencies as the registry must serve them: every package of the lockfile that is
 * neither a dev nor an optional dependency, taken from the checkout's node_modules.
 */
function runtimePackages() {
  const lock = JSON.parse(readFileSync(path.join(root, 'package-lock.json'), 'utf8'));
  return Object.entries(lock.packages)
    .filter(([where, entry]) => where !== '' && !entry.dev && !entry.devOptional && !entry.optional)
    .map(([where, entry]) => ({ folder: path.join(root, where), version: entry.version, name: where.replace(/^.*node_modules\//, '') }));
}

/**
 * A Wine prefix of its own in `prefix`, told to be Windows 10 (Node.js 20 does not start on what Wine
 * reports by default), with no Mono or Gecko installer and no display. Returns the environment of the
 * Wine programs.
 */
function wineSession(prefix) {
  mkdirSync(prefix, { recursive: true });
  const wineEnv = { ...baseEnv, WINEPREFIX: prefix, WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree,mshtml=', WINEARCH: 'win64' };
  delete wineEnv.DISPLAY;
  run(wine, ['reg', 'add', 'HKCU\\Software\\Wine', '/v', 'Version', '/d', 'win10', '/f'], { env: wineEnv });
  run(wineProgram('wineserver'), ['-w'], { env: wineEnv });
  return wineEnv;
}

/**
 * Runs the Windows node.exe under Wine. Its output goes through files: Node.js under Wine cannot write
 * to a pipe (EBADF).
 */
function underWine(node, args, { cwd, wineEnv, folder }) {
  const files = ['stdout', 'stderr'].map((name) => path.join(folder, `wine.${name}`));
  const fds = files.map((file) => openSync(file, 'w'));
  const result = spawnSync(wine, [node, ...args], { cwd, env: wineEnv, stdio: ['ignore', ...fds] });
  fds.forEach((fd) => closeSync(fd));
  const [stdout, stderr] = files.map((file) => readFileSync(file, 'utf8'));
  assert.equal(result.status, 0, `node.exe ${args.join(' ')} under Wine failed:\n${stdout}\n${stderr}`);
  return stdout;
}

// The packages of every platform are built, published and installed from the build machine, a Linux x64
// one: where this suite runs on another platform (scripts/test-platform.mjs, under Wine or qemu) that
// machine's own run has made them.
const notBuildMachine = (process.platform !== 'linux' || process.arch !== 'x64') &&
  `the packages are built and installed from the linux-x64 build machine, not from ${process.platform}-${process.arch}`;

describe('npm packages installed from a registry', { skip: notBuildMachine || npmMissing(), timeout: 20 * 60_000 }, () => {
  let scratch;
  let registry;
  let env;
  const tarballs = {};
  // The module packed for each platform other than linux-x64, which pack-platforms builds itself.
  const modules = {};
  let arm64Node;
  let windowsNode;
  let wineEnv;

  before(async () => {
    scratch = mkdtempSync(path.join(realpathSync(os.tmpdir()), 'tessaly-pack-'));
    for (const target of TARGETS.filter((t) => platformName(t) !== 'linux-x64')) {
      const name = platformName(target);
      if ((name === 'win32-x64' && !win32) || (name === 'linux-arm64' && !arm64)) {
        // pack-platforms builds it, into its build root as the cross builds name their folders.
        modules[name] = path.join(scratch, 'build', name, 'tessaly.node');
        const node = fetchedNode(name);
        if (name === 'linux-arm64') {
          arm64Node = node;
        } else {
          windowsNode = node;
          wineEnv = wineSession(path.join(scratch, 'wine-prefix'));
        }
        continue;
      }
      modules[name] = path.join(scratch, 'stand-ins', name, 'tessaly.node');
      mkdirSync(path.dirname(modules[name]), { recursive: true });
      writeFileSync(modules[name], `stand-in module of ${name}\n`);
    }
    const packed = run(process.execPath, [
      path.join(root, 'scripts', 'pack-platforms.mjs'),
      '--out', path.join(scratch, 'packages'),
      '--build-root', path.join(scratch, 'build'),
      ...Object.entries(modules)
        .filter(([name]) => (name === 'win32-x64' ? win32 : arm64))
        .flatMap(([name, file]) => ['--binary', `${name}=${file}`]),
    ], { cwd: scratch });
    for (const line of packed.stdout.trim().split('\n').slice(0, -1)) console.log(`# ${line}`);
    for (const tarball of JSON.parse(packed.stdout.trim().split('\n').at(-1))) {
      tarballs[tarballManifest(tarball).name] = tarball;
    }

    registry = await startRegistry(path.join(scratch, 'registry'));
    env = { ...baseEnv, ...registry.env };
    for (const { folder } of runtimePackages()) run('npm', ['publish', '--ignore-scripts', folder], { cwd: scratch, env });
    for (const target of TARGETS) run('npm', ['publish', tarballs[target.package]], { cwd: scratch, env });
    run('npm', ['publish', tarballs.tessaly], { cwd: scratch, env });
  });
  after(async () => {
    await registry?.stop();
    if (wineEnv) spawnSync(wineProgram('wineserver'), ['-k'], { env: wineEnv, stdio: 'ignore' });
    rmSync(scratch, { recursive: true, force: true });
  });

  describe('contents', () => {
    it('tessaly holds the sources, build files, entries, CLI, types and examples, and nothing else', () => {
      const files = listing(tarballs.tessaly);
      for (const needed of [
        ...TOP_LEVEL,
        'bin/tessaly.mjs',
        'cmake/node_api.cmake',
        'cmake/tree_sitter.cmake',
        'lib/index.cjs',
        'lib/index.mjs',
        'lib/prebuilt.cjs',
        'lib/cli/main.mjs',
        'src/binding/module.cc',
        'examples/workspace/shop/build-profile.json5',
        'vendor/README.md',
        'vendor/tree-sitter/LICENSE',
        'vendor/tree-sitter/lib/src/lib.c',
        'vendor/tree-sitter/lib/include/tree_sitter/api.h',
        'vendor/tree-sitter-json/LICENSE',
        'vendor/tree-sitter-json/src/parser.c',
        'vendor/tree-sitter-json/src/tree_sitter/parser.h',
      ]) {
        assert.ok(files.includes(needed), `${needed} is packed`);
      }
      const stray = files.filter((f) => !TOP_LEVEL.includes(f) && !FOLDERS.some((folder) => f.startsWith(folder)));
      assert.deepEqual(stray, []);
      // No binary, no build output, and no binding.gyp (for which npm would run node-gyp on install).
      const generated = files.filter((f) => /\.(node|o|a|so|dll|tgz)$/.test(f) || f.includes('CMakeFiles/') || f.endsWith('binding.gyp'));
      assert.deepEqual(generated, []);
      assert.ok(!existsSync(path.join(root, 'vendor')), 'packing wrote no vendor/ into the checkout');
    });

    it('tessaly has no install script and names every platform package at its own version', () => {
      const published = tarballManifest(tarballs.tessaly);
      assert.deepEqual(published.scripts, { build: 'node scripts/build.mjs' });
      assert.deepEqual(
        published.optionalDependencies,
        Object.fromEntries(TARGETS.map((t) => [t.package, manifest.version])),
      );
      assert.equal(published.os, undefined, 'tessaly itself installs anywhere');
      for (const key of ['devDependencies', 'allowScripts', 'overrides']) assert.equal(published[key], undefined, key);
      assert.deepEqual(published.dependencies, manifest.dependencies);
    });

    it('each platform package holds its module alone, for its os, cpu and libc', () => {
      for (const target of TARGETS) {
        const tarball = tarballs[target.package];
        assert.deepEqual(listing(tarball), ['LICENSE', 'README.md', 'package.json', 'tessaly.node'], target.package);
        const published = tarballManifest(tarball);
        assert.equal(published.version, manifest.version);
        assert.deepEqual(published.os, [target.platform], target.package);
        assert.deepEqual(published.cpu, [target.arch], target.package);
        assert.deepEqual(published.libc, target.libc ? [target.libc] : undefined, target.package);
        assert.equal(published.scripts, undefined, `${target.package} has no scripts`);
      }
    });

    it('each Linux module needs only libc and libm, no glibc newer than its package promises, and no symbol table', () => {
      for (const name of ['linux-x64', ...(arm64 ? [] : ['linux-arm64'])]) {
        const unpacked = path.join(scratch, `unpacked-${name}`);
        mkdirSync(unpacked);
        run('tar', ['-xzf', tarballs[`@tessaly/${name}`], '-C', unpacked]);
        const report = run('node', [path.join(root, 'scripts', 'check-portable.mjs'), path.join(unpacked, 'package', 'tessaly.node')]);
        assert.match(report.stdout, new RegExp(`: ${name}, `), `${name}: the module of its platform`);
        console.log(`# ${report.stdout.trim()}`);
      }
    });

    it('tessaly depends on no package with install scripts', () => {
      // The Node-API headers for the source build, and the protocol library and file watcher of
      // `tessaly lsp` (chokidar, pure JavaScript); none has one.
      assert.deepEqual(Object.keys(manifest.dependencies), ['chokidar', 'node-api-headers', 'vscode-languageserver']);
      const lock = JSON.parse(readFileSync(path.join(root, 'package-lock.json'), 'utf8'));
      for (const { name } of runtimePackages()) {
        assert.equal(lock.packages[`node_modules/${name}`].hasInstallScript, undefined, `${name} has no install script`);
      }
      // The denied scripts are all of dev dependencies.
      for (const name of Object.keys(manifest.allowScripts)) {
        assert.equal(lock.packages[`node_modules/${name}`]?.dev, true, `${name} is not a dev dependency alone`);
      }
    });
  });

  describe('npm install tessaly', () => {
    it('on linux-x64 installs its platform package alone, with no install script and no compiler, and works', () => {
      const project = emptyProject(path.join(scratch, 'linux-x64'));
      const noCompiler = { ...env, PATH: binFolder(path.join(scratch, 'bin-node-npm'), ['node', 'npm']) };
      for (const tool of ['cmake', 'g++', 'c++']) {
        assert.notEqual(spawnSync('sh', ['-c', `command -v ${tool}`], { env: noCompiler }).status, 0, `${tool} is not on PATH`);
      }
      // With the strict policy npm fails the install when any package has an install script.
      const policy = npmKnowsStrictScripts() ? ['--strict-allow-scripts'] : [];
      const [installed, ms] = timed(() => run('npm', ['install', ...policy, 'tessaly'], { cwd: project, env: noCompiler }));
      console.log(`# npm install tessaly from the local registry (linux-x64 package): ${Math.round(ms)} ms`);
      const said = installed.stdout + installed.stderr;
      assert.doesNotMatch(said, /install script|allowScripts|gyp/i, 'npm said nothing about install scripts');

      assert.deepEqual(platformPackages(project), ['@tessaly/linux-x64']);
      const lock = JSON.parse(readFileSync(path.join(project, 'package-lock.json'), 'utf8'));
      const withScripts = Object.keys(lock.packages).filter((where) => lock.packages[where].hasInstallScript);
      assert.deepEqual(withScripts, [], 'no installed package has an install script');
      assert.equal(lock.packages['node_modules/tessaly'].version, manifest.version);
      const tessaly = path.join(project, 'node_modules', 'tessaly');
      assert.ok(!existsSync(path.join(tessaly, 'build')), 'nothing was built');

      const loaded = worksEverywhere(project, noCompiler);
      assert.deepEqual(loaded, [path.join(project, 'node_modules', '@tessaly', 'linux-x64', 'tessaly.node')]);
    });

    it('without optional dependencies says the platform and the command that builds it, and that command works', () => {
      const project = emptyProject(path.join(scratch, 'no-optional'));
      run('npm', ['install', '--omit=optional', 'tessaly'], { cwd: project, env });
      assert.deepEqual(platformPackages(project), []);

      const missing = spawnSync('node', ['-e', "require('tessaly')"], { cwd: project, env, encoding: 'utf8' });
      assert.notEqual(missing.status, 0);
      assert.match(missing.stderr, /the native module for linux-x64 \(glibc \d+\.\d+\) was not found/);
      assert.match(missing.stderr, /@tessaly\/linux-x64: not installed/);
      assert.match(missing.stderr, /build\/Release\/tessaly\.node \(built from source\): not there/);
      const command = /Build it from source with `node "([^"]+)"`/.exec(missing.stderr);
      assert.ok(command, `the error gives the build command:\n${missing.stderr}`);
      const tessaly = path.join(project, 'node_modules', 'tessaly');
      assert.equal(command[1], path.join(tessaly, 'scripts', 'build.mjs'));

      const [, ms] = timed(() => run('node', [command[1]], { cwd: project, env }));
      console.log(`# the source build the error names: ${Math.round(ms)} ms`);
      assert.deepEqual(readdirSync(path.join(tessaly, 'build')), ['Release']);
      assert.deepEqual(readdirSync(path.join(tessaly, 'build', 'Release')), ['tessaly.node'], 'no CMake intermediates are kept');
      const loaded = worksEverywhere(project, env);
      assert.deepEqual(loaded, [path.join(tessaly, 'build', 'Release', 'tessaly.node')]);
    });

    it('for another platform installs the platform package of that platform alone', () => {
      const cases = [
        { name: 'win32-x64', flags: ['--os=win32', '--cpu=x64'], expected: '@tessaly/win32-x64' },
        { name: 'linux-arm64', flags: ['--cpu=arm64'], expected: '@tessaly/linux-arm64' },
        { name: 'linux-arm64-musl', flags: ['--cpu=arm64', '--libc=musl'], expected: null },
      ];
      for (const { name, flags, expected } of cases) {
        const project = emptyProject(path.join(scratch, name));
        run('npm', ['install', ...flags, 'tessaly'], { cwd: project, env });
        assert.deepEqual(platformPackages(project), expected ? [expected] : [], name);
        assert.ok(existsSync(path.join(project, 'node_modules', 'tessaly', 'lib', 'index.cjs')), name);
        if (!expected) continue;
        const module = path.join(project, 'node_modules', ...expected.split('/'), 'tessaly.node');
        assert.ok(readFileSync(module).equals(readFileSync(modules[name])), `${name}: the module packed for it`);
      }
    });

    it('for linux-arm64 is loaded and used by the arm64 Node.js under qemu', { skip: arm64 }, () => {
      const project = emptyProject(path.join(scratch, 'linux-arm64-qemu'));
      run('npm', ['install', '--cpu=arm64', 'tessaly'], { cwd: project, env });
      const qemu = ['-L', '/usr/aarch64-linux-gnu', arm64Node];
      const script =
        "const t = require('tessaly');\n" +
        "const loaded = Object.keys(require.cache).filter((file) => file.endsWith('.node'));\n" +
        "const qualifiers = t.QualifierUtils.analyzeQualifier('zh_CN');\n" +
        "process.stdout.write(JSON.stringify({ arch: process.arch, uri: t.Uri.file('/x').toString(), qualifiers, loaded }));";
      const [loadedRun, ms] = timed(() => run('qemu-aarch64-static', [...qemu, '-e', script], { cwd: project, env }));
      console.log(`# require('tessaly') by the arm64 Node.js under qemu: ${Math.round(ms)} ms`);
      assert.deepEqual(JSON.parse(loadedRun.stdout), {
        arch: 'arm64',
        uri: 'file:///x',
        qualifiers: [
          { qualifierType: 'LanguageCode', qualifierValue: 'zh' },
          { qualifierType: 'RegionCode', qualifierValue: 'CN' },
        ],
        loaded: [path.join(project, 'node_modules', '@tessaly', 'linux-arm64', 'tessaly.node')],
      });
      // A small workspace walked through the installed command line, as on linux-x64.
      cpSync(path.join(project, 'node_modules', 'tessaly', 'examples', 'workspace'), path.join(project, 'example'), { recursive: true });
      const bin = path.join(project, 'node_modules', 'tessaly', 'bin', 'tessaly.mjs');
      const tree = run('qemu-aarch64-static', [...qemu, bin, 'scan', 'example'], { cwd: project, env }).stdout;
      assert.match(tree, /^\S.*\n├── project notes\n[^]*└── project shop\n/);
      // The same folder scanned by the linux-x64 install of the first test.
      const x64 = path.join(scratch, 'linux-x64', 'node_modules', '.bin', 'tessaly');
      assert.equal(tree, run(x64, ['scan', 'example'], { cwd: project, env }).stdout, 'the tree the linux-x64 module gives');
    });

    it('for win32-x64 is loaded and used by the Windows Node.js under Wine', { skip: win32 }, () => {
      const project = emptyProject(path.join(scratch, 'win32-x64-wine'));
      run('npm', ['install', '--os=win32', '--cpu=x64', 'tessaly'], { cwd: project, env });
      const opts = { cwd: project, wineEnv, folder: scratch };
      const script =
        "const t = require('tessaly');\n" +
        "const loaded = Object.keys(require.cache).filter((file) => file.endsWith('.node'));\n" +
        "const qualifiers = t.QualifierUtils.analyzeQualifier('zh_CN');\n" +
        "process.stdout.write(JSON.stringify({ platform: process.platform, arch: process.arch, uri: t.Uri.file('C:\\\\x').toString(), qualifiers, loaded }));";
      const [output, ms] = timed(() => underWine(windowsNode, ['-e', script], opts));
      console.log(`# require('tessaly') by the Windows Node.js under Wine: ${Math.round(ms)} ms`);
      // Wine shows the root folder as drive Z:.
      const windowsPath = (file) => `Z:${file.replaceAll('/', '\\')}`;
      assert.deepEqual(JSON.parse(output), {
        platform: 'win32',
        arch: 'x64',
        uri: 'file:///C:/x',
        qualifiers: [
          { qualifierType: 'LanguageCode', qualifierValue: 'zh' },
          { qualifierType: 'RegionCode', qualifierValue: 'CN' },
        ],
        loaded: [windowsPath(path.join(project, 'node_modules', '@tessaly', 'win32-x64', 'tessaly.node'))],
      });
      // A small workspace walked through the installed command line: the linux-x64 tree, in Windows paths.
      cpSync(path.join(project, 'node_modules', 'tessaly', 'examples', 'workspace'), path.join(project, 'example'), { recursive: true });
      const tree = underWine(windowsNode, [path.join('node_modules', 'tessaly', 'bin', 'tessaly.mjs'), 'scan', 'example'], opts);
      const x64 = path.join(scratch, 'linux-x64', 'node_modules', '.bin', 'tessaly');
      const native = run(x64, ['scan', 'example'], { cwd: project, env }).stdout;
      assert.equal(tree.replace(/^Z:/, '').replaceAll('\\', '/'), native);
    });
  });
});
