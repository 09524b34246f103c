// The published package: `npm pack` holds what a user needs and nothing else (the tree-sitter C sources
// and the portable prebuilt binary for linux-x64 included, made at pack time). The tarball installs into
// an empty project twice:
// - with every install script denied and no cmake, g++ or c++ on PATH: the prebuilt binary serves, and
//   require, import, the command line and the type declarations work;
// - with tessaly's install script allowed (every other dependency's denied) and the prebuilt binary
//   taken out of the tarball: the script builds the module from source, leaves only the module behind,
//   and `npm rebuild tessaly` builds it again once it is gone.
// The package is packed from a private copy of the checkout's tree, so the checkout is never written:
// the other test files, which run at the same time, load the module of the checkout all along.
// Building the prebuilt binary and the fallback makes this the slowest test (two builds of the module).
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  cpSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  realpathSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// The child npm must not see the variables of an enclosing `npm test`, nor a module path override.
const env = Object.fromEntries(
  Object.entries(process.env).filter(([name]) => !/^npm_/i.test(name) && !name.startsWith('TESSALY_')),
);

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { env, encoding: 'utf8', maxBuffer: 64 * 1024 * 1024, ...options });
  assert.equal(result.error, undefined, `${command} could not be run`);
  assert.equal(result.status, 0, `${command} ${args.join(' ')} failed:\n${result.stdout}\n${result.stderr}`);
  return result.stdout;
}

function npmMissing() {
  const probe = spawnSync('npm', ['--version'], { env, encoding: 'utf8' });
  return probe.status === 0 ? false : 'npm is not available: the package cannot be packed or installed';
}

/** Whether this npm has the install-script policy (allowScripts, --strict-allow-scripts). */
function npmKnowsStrictScripts() {
  const known = spawnSync('npm', ['config', 'get', 'strict-allow-scripts'], { env, encoding: 'utf8' });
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
  'scripts/install.mjs',
];
const FOLDERS = ['bin/', 'cmake/', 'examples/', 'lib/', 'prebuilds/', 'src/', 'vendor/'];
const PREBUILT = 'prebuilds/linux-x64/tessaly.node';

/**
 * A private copy of what `npm pack` takes from the checkout's working tree (uncommitted changes
 * included): the package.json "files", the files npm always packs, the ignore files, and the scripts that
 * packing runs, with node_modules linked. Packing writes vendor/, prebuilds/ and build/portable into
 * this copy, never into the checkout, from which the rest of the suite loads the module at the same time.
 */
function packingTree(tree) {
  const manifest = JSON.parse(readFileSync(path.join(root, 'package.json'), 'utf8'));
  // vendor/ and prebuilds/ are made by packing itself; a checkout has none of its own.
  const made = ['vendor', 'prebuilds'];
  const listed = manifest.files.map((entry) => entry.replace(/\/$/, '')).filter((entry) => !made.includes(entry));
  const always = readdirSync(root).filter((name) => /^(package\.json|readme|licen[cs]e|changelog|\.npmignore|\.gitignore)/i.test(name));
  for (const entry of new Set([...always, ...listed, 'scripts'])) {
    const from = path.join(root, entry);
    assert.ok(existsSync(from), `${entry} is in the checkout`);
    cpSync(from, path.join(tree, entry), { recursive: true });
  }
  symlinkSync(path.join(root, 'node_modules'), path.join(tree, 'node_modules'));
  return tree;
}

/** Milliseconds taken by `fn`. */
function timed(fn) {
  const start = process.hrtime.bigint();
  fn();
  return Number(process.hrtime.bigint() - start) / 1e6;
}

/** A folder for PATH holding links to the named programs only (found on the current PATH). */
function binFolder(folder, programs) {
  mkdirSync(folder);
  for (const program of programs) {
    const found = spawnSync('sh', ['-c', `command -v ${program}`], { env, encoding: 'utf8' }).stdout.trim();
    assert.ok(found, `${program} is on PATH`);
    symlinkSync(found, path.join(folder, program));
  }
  return folder;
}

/** require, import, the tessaly command and the TypeScript declarations, in an installing project. */
function worksEverywhere(project, installed, runEnv) {
  const opts = { cwd: project, env: runEnv };
  const required = run('node', ['-e', "process.stdout.write(require('tessaly').Uri.file('/x').toString())"], opts);
  assert.equal(required, 'file:///x');
  const imported = run(
    'node',
    [
      '--input-type=module',
      '-e',
      "import { QualifierUtils, Uri } from 'tessaly';\n" +
        "process.stdout.write(JSON.stringify([QualifierUtils.analyzeQualifier('zh_CN'), Uri.parse('https://B\u00fccher.example/').host]));",
    ],
    opts,
  );
  assert.deepEqual(JSON.parse(imported), [
    [
      { qualifierType: 'LanguageCode', qualifierValue: 'zh' },
      { qualifierType: 'RegionCode', qualifierValue: 'CN' },
    ],
    'xn--bcher-kva.example',
  ]);

  // The walk skips node_modules, so the shipped example is scanned from a copy, as the README says.
  rmSync(path.join(project, 'example'), { recursive: true, force: true });
  cpSync(path.join(installed, 'examples', 'workspace'), path.join(project, 'example'), { recursive: true });
  const bin = path.join(project, 'node_modules', '.bin', 'tessaly');
  const tree = run(bin, ['scan', 'example'], opts);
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
}

describe('npm package', { skip: npmMissing(), timeout: 15 * 60_000 }, () => {
  let scratch;
  let tarball;
  let files;

  let tree;
  let untouched;

  before(() => {
    scratch = mkdtempSync(path.join(realpathSync(os.tmpdir()), 'tessaly-pack-'));
    untouched = ['vendor', 'prebuilds'].filter((name) => !existsSync(path.join(root, name)));
    tree = packingTree(path.join(scratch, 'tree'));
    const [packed] = JSON.parse(run('npm', ['pack', '--json', '--pack-destination', scratch], { cwd: tree }));
    tarball = path.join(scratch, packed.filename);
    files = packed.files.map((f) => f.path).sort();
  });
  after(() => rmSync(scratch, { recursive: true, force: true }));

  it('holds the sources, build files, entries, CLI, types and examples', () => {
    for (const needed of [
      ...TOP_LEVEL,
      'bin/tessaly.mjs',
      'cmake/node_api.cmake',
      'cmake/tree_sitter.cmake',
      'cmake/warnings.cmake',
      'lib/index.cjs',
      'lib/index.mjs',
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
      PREBUILT,
    ]) {
      assert.ok(files.includes(needed), `${needed} is packed`);
    }
  });

  it('holds nothing else: no tests, build output, dependencies or tooling', () => {
    const stray = files.filter((f) => !TOP_LEVEL.includes(f) && !FOLDERS.some((folder) => f.startsWith(folder)));
    assert.deepEqual(stray, []);
    const generated = files.filter((f) => f !== PREBUILT && (/\.(node|o|a|so|tgz)$/.test(f) || f.includes('CMakeFiles/')));
    assert.deepEqual(generated, []);
    assert.ok(!existsSync(path.join(tree, 'vendor')), 'the vendored copy is removed from the packed tree after packing');
    assert.ok(!existsSync(path.join(tree, 'prebuilds')), 'the prebuilt binary is removed from the packed tree after packing');
    for (const name of untouched) assert.ok(!existsSync(path.join(root, name)), `packing wrote no ${name}/ into the checkout`);
  });

  it('holds a prebuilt binary that needs only libc and libm, glibc 2.28 at most, and no symbol table', () => {
    const unpacked = path.join(scratch, 'unpacked');
    mkdirSync(unpacked);
    run('tar', ['-xzf', tarball, '-C', unpacked]);
    const report = run('node', [path.join(root, 'scripts', 'check-portable.mjs'), path.join(unpacked, 'package', PREBUILT)]);
    console.log(`# ${report.trim()}`);
  });

  it('depends on no package with install scripts', () => {
    const manifest = JSON.parse(readFileSync(path.join(root, 'package.json'), 'utf8'));
    // The Node-API headers for the build, and the protocol library and file watcher of `tessaly lsp`
    // (chokidar, pure JavaScript); none has one.
    assert.deepEqual(Object.keys(manifest.dependencies), ['chokidar', 'node-api-headers', 'vscode-languageserver']);
    // The denied scripts are all of dev dependencies: the tree-sitter sources, and the packer of the
    // VS Code extension's test with its signing tool and credential store.
    assert.deepEqual(manifest.allowScripts, {
      '@vscode/vsce-sign': false,
      keytar: false,
      'tree-sitter': false,
      'tree-sitter-json': false,
    });
    const lock = JSON.parse(readFileSync(path.join(root, 'package-lock.json'), 'utf8'));
    for (const name of Object.keys(manifest.allowScripts)) {
      assert.equal(lock.packages[`node_modules/${name}`]?.dev, true, `${name} is not a dev dependency alone`);
    }
  });

  it('installs with scripts denied and no compiler on PATH, and works through the prebuilt binary', () => {
    const project = path.join(scratch, 'prebuilt-consumer');
    mkdirSync(project);
    writeFileSync(path.join(project, 'package.json'), JSON.stringify({ name: 'consumer', version: '1.0.0', private: true }));
    const noCompiler = { ...env, PATH: binFolder(path.join(scratch, 'bin-node-npm'), ['node', 'npm']) };
    for (const tool of ['cmake', 'g++', 'c++']) {
      assert.notEqual(spawnSync('sh', ['-c', `command -v ${tool}`], { env: noCompiler }).status, 0, `${tool} is not on PATH`);
    }
    const ms = timed(() =>
      run('npm', ['install', '--ignore-scripts', '--prefer-offline', '--no-audit', '--no-fund', tarball], { cwd: project, env: noCompiler }),
    );
    console.log(`# install with scripts denied (prebuilt binary): ${Math.round(ms)} ms`);
    const installed = path.join(project, 'node_modules', 'tessaly');
    assert.ok(existsSync(path.join(installed, PREBUILT)));
    assert.ok(!existsSync(path.join(installed, 'build')), 'nothing was built');
    worksEverywhere(project, installed, noCompiler);

    // The install script, had it been allowed, finds the prebuilt binary and does nothing.
    const scriptMs = timed(() => run('node', [path.join(installed, 'scripts', 'install.mjs')], { cwd: installed, env: noCompiler }));
    console.log(`# install script with a matching prebuilt binary: ${Math.round(scriptMs)} ms`);
    assert.ok(!existsSync(path.join(installed, 'build')), 'the install script built nothing');
  });

  it('installs with its script allowed and no prebuilt binary: builds from source, and again after `npm rebuild`', () => {
    // The tarball again, without its prebuilt binary.
    const unpacked = path.join(scratch, 'no-prebuilt');
    mkdirSync(unpacked);
    run('tar', ['-xzf', tarball, '-C', unpacked]);
    rmSync(path.join(unpacked, 'package', 'prebuilds'), { recursive: true });
    const source = path.join(scratch, 'tessaly-source-only.tgz');
    run('tar', ['-czf', source, '-C', unpacked, 'package']);

    const project = path.join(scratch, 'consumer');
    mkdirSync(project);
    // Only tessaly may run an install script; with --strict-allow-scripts any other dependency that has
    // one fails the install. npm names a package installed from a tarball by the tarball's file URL.
    const manifest = { name: 'consumer', version: '1.0.0', private: true, allowScripts: { [`file:${source}`]: true } };
    writeFileSync(path.join(project, 'package.json'), JSON.stringify(manifest));
    const policy = npmKnowsStrictScripts() ? ['--strict-allow-scripts'] : [];
    const ms = timed(() => run('npm', ['install', '--prefer-offline', '--no-audit', '--no-fund', ...policy, source], { cwd: project }));
    console.log(`# install with the install script building from source: ${Math.round(ms)} ms`);

    const installed = path.join(project, 'node_modules', 'tessaly');
    assert.ok(!existsSync(path.join(installed, 'prebuilds')));
    assert.ok(existsSync(path.join(installed, 'build', 'Release', 'tessaly.node')), 'the module was built on install');
    assert.deepEqual(readdirSync(path.join(installed, 'build')), ['Release']);
    assert.deepEqual(readdirSync(path.join(installed, 'build', 'Release')), ['tessaly.node'], 'no CMake intermediates are kept');
    const packages = readdirSync(path.join(project, 'node_modules')).filter((name) => !name.startsWith('.'));
    assert.deepEqual(packages.sort(), [
      'chokidar',
      'node-api-headers',
      'readdirp',
      'tessaly',
      'vscode-jsonrpc',
      'vscode-languageserver',
      'vscode-languageserver-protocol',
      'vscode-languageserver-types',
    ]);
    assert.ok(!existsSync(path.join(installed, 'node_modules')), 'nothing is nested below tessaly');
    worksEverywhere(project, installed, env);

    // Without its module the package says what it tried and how to build it again, and that command does it.
    const module = path.join(installed, 'build', 'Release', 'tessaly.node');
    rmSync(module);
    const missing = spawnSync('node', ['-e', "require('tessaly')"], { cwd: project, env, encoding: 'utf8' });
    assert.notEqual(missing.status, 0);
    assert.match(missing.stderr, /prebuilds\/linux-x64\/tessaly\.node \(prebuilt binary\): not there/);
    assert.match(missing.stderr, /build\/Release\/tessaly\.node \(built from source\): not there/);
    assert.match(missing.stderr, /`npm rebuild tessaly`/);
    run('npm', ['rebuild', 'tessaly'], { cwd: project });
    assert.deepEqual(readdirSync(path.join(installed, 'build')), ['Release']);
    assert.deepEqual(readdirSync(path.join(installed, 'build', 'Release')), ['tessaly.node']);
    assert.equal(run('node', ['-e', "process.stdout.write(require('tessaly').Uri.file('/y').toString())"], { cwd: project }), 'file:///y');
  });
});
