// What a user is told when the module cannot be built or is not there: the build names the missing
// tool and the package that provides it, and the loader names the command that builds it
// in the place it was loaded from.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const scratch = fs.mkdtempSync(path.join(fs.realpathSync(os.tmpdir()), 'tessaly-install-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

const baseEnv = Object.fromEntries(
  Object.entries(process.env).filter(([name]) => !/^npm_/i.test(name) && !name.startsWith('TESSALY_') && name !== 'CXX'),
);

/** A folder for PATH holding links to the named programs only (found on the current PATH). */
function binFolder(name, programs) {
  const folder = path.join(scratch, name);
  fs.mkdirSync(folder);
  for (const program of programs) {
    const found = spawnSync('sh', ['-c', `command -v ${program}`], { encoding: 'utf8' }).stdout.trim();
    assert.ok(found, `${program} is on PATH`);
    fs.symlinkSync(found, path.join(folder, program));
  }
  return folder;
}

function build(env, args = []) {
  return spawnSync(process.execPath, [path.join(root, 'scripts', 'build.mjs'), ...args], {
    cwd: root,
    encoding: 'utf8',
    env: { ...baseEnv, TESSALY_BUILD_DIR: path.join(scratch, 'build'), ...env },
  });
}

// The programs are hidden by a PATH of links made through sh's `command -v`.
const posixShell = process.platform === 'win32' && 'the missing tools are hidden with a PATH of symbolic links found through sh (POSIX)';

describe('build errors', { skip: posixShell }, () => {
  it('name the missing tool and how to install it, before anything is built', () => {
    const cases = [
      { name: 'no-cmake', programs: ['node'], says: [/CMake \(3\.20 or newer\) was not found/, /apt-get install cmake/, /then run `npm run build` again/] },
      { name: 'no-compiler', programs: ['node', 'cmake'], says: [/no C\+\+20 compiler was found/, /apt-get install g\+\+/, /dnf install gcc-c\+\+/] },
    ];
    for (const { name, programs, says } of cases) {
      const result = build({ PATH: binFolder(name, programs) });
      assert.equal(result.status, 1, name);
      for (const pattern of says) assert.match(result.stderr, pattern, name);
      assert.ok(!fs.existsSync(path.join(scratch, 'build')), `${name}: nothing was configured`);
    }
  });
});

describe('loader', () => {
  /** A package folder holding the loader, with the given files beside it; requires it in a child. */
  function load(folder, files = {}) {
    const lib = path.join(folder, 'lib');
    fs.mkdirSync(lib, { recursive: true });
    for (const name of ['index.cjs', 'prebuilt.cjs', 'element_json_file_reference.cjs', 'json_value_builder.cjs', 'parent_link.cjs']) {
      fs.copyFileSync(path.join(root, 'lib', name), path.join(lib, name));
    }
    for (const [name, content] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
      if (Buffer.isBuffer(content) || typeof content === 'string') fs.writeFileSync(path.join(folder, name), content);
      else fs.copyFileSync(content.copy, path.join(folder, name));
    }
    // Prints the URI made through the loaded module, and the native file that was loaded.
    const script =
      `const uri = require(${JSON.stringify(path.join(lib, 'index.cjs'))}).Uri.file('/x').toString();\n` +
      "const native = Object.keys(require.cache).filter((file) => file.endsWith('.node'));\n" +
      'process.stdout.write(JSON.stringify({ uri, native }));';
    const result = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', env: baseEnv });
    return { ...result, ...(result.status === 0 ? JSON.parse(result.stdout) : {}) };
  }
  // The platform package as npm installs it: nested below the package folder here, or beside it in the
  // installing project's node_modules.
  const packageFile = path.join('node_modules', '@tessaly', 'linux-x64', 'tessaly.node');
  const builtFile = path.join('build', 'Release', 'tessaly.node');
  const notLinuxX64 = !(process.platform === 'linux' && process.arch === 'x64') && 'the test platform package is linux-x64';

  it('names the platform and the one command that builds the module: the build script of an installed package, `npm run build` in a checkout', () => {
    const folder = path.join(scratch, 'consumer', 'node_modules', 'tessaly');
    const installed = load(folder);
    assert.notEqual(installed.status, 0);
    const platform = `${process.platform}-${process.arch}`;
    assert.match(installed.stderr, new RegExp(`the native module for ${platform}\\b[^\n]* was not found or could not be loaded`));
    if (process.platform === 'linux') assert.match(installed.stderr, /\((glibc \d+\.\d+|not glibc: musl or another C library)\)/);
    assert.ok(installed.stderr.includes(`\`node "${path.join(folder, 'scripts', 'build.mjs')}"\``), installed.stderr);
    assert.match(installed.stderr, /apt-get install cmake g\+\+/);
    assert.doesNotMatch(installed.stderr, /npm run build|npm rebuild/);

    const checkout = load(path.join(scratch, 'checkout'), { '.git/HEAD': 'ref: refs/heads/main\n' });
    assert.match(checkout.stderr, /`npm run build`/);
    assert.doesNotMatch(checkout.stderr, /scripts\/build\.mjs/);
  });

  it('takes the platform package first, falls back to the source build, and names each file tried and why it failed', { skip: notLinuxX64 }, () => {
    const real = { copy: path.join(root, 'build', 'Release', 'tessaly.node') };
    // Neither installed: the platform package is named as not installed, with how npm leaves it out.
    const none = load(path.join(scratch, 'none'));
    assert.match(none.stderr, /@tessaly\/linux-x64: not installed \(npm installs it as an optional dependency[^\n]*--omit=optional/);
    // A platform package module that does not load (not an ELF file) and no source build: both reasons are given.
    const broken = load(path.join(scratch, 'broken'), { [packageFile]: 'not a shared library' });
    assert.notEqual(broken.status, 0);
    assert.match(broken.stderr, /node_modules\/@tessaly\/linux-x64\/tessaly\.node \(@tessaly\/linux-x64\): .*(invalid ELF header|too short)/);
    assert.match(broken.stderr, /build\/Release\/tessaly\.node \(built from source\): not there/);
    // The same broken module beside a source build: the source build serves.
    const fallback = load(path.join(scratch, 'fallback'), { [packageFile]: 'not a shared library', [builtFile]: real });
    assert.equal(fallback.status, 0, fallback.stderr);
    assert.equal(fallback.uri, 'file:///x');
    assert.deepEqual(fallback.native, [path.join(scratch, 'fallback', builtFile)]);
    // A platform package that loads is taken, with no source build present, nested or beside tessaly.
    const shipped = load(path.join(scratch, 'shipped'), { [packageFile]: real });
    assert.equal(shipped.status, 0, shipped.stderr);
    assert.deepEqual(shipped.native, [path.join(scratch, 'shipped', packageFile)]);
    const hoisted = path.join(scratch, 'hoisted', 'node_modules');
    const beside = load(path.join(hoisted, 'tessaly'), { [path.join('..', '@tessaly', 'linux-x64', 'tessaly.node')]: real });
    assert.equal(beside.status, 0, beside.stderr);
    assert.deepEqual(beside.native, [path.join(hoisted, '@tessaly', 'linux-x64', 'tessaly.node')]);
  });

  it('in a git checkout takes the source build before a platform package; an installed package the other way round', { skip: notLinuxX64 }, () => {
    // A platform package in a checkout's node_modules never replaces the build of the tree. A
    // worktree's .git is a file, a clone's a folder.
    const real = { copy: path.join(root, 'build', 'Release', 'tessaly.node') };
    const both = { [packageFile]: real, [builtFile]: real };
    const cases = [
      { name: 'clone', files: { ...both, '.git/HEAD': 'ref: refs/heads/main\n' }, loads: builtFile },
      { name: 'worktree', files: { ...both, '.git': 'gitdir: /elsewhere/.git/worktrees/x\n' }, loads: builtFile },
      { name: 'clone-unbuilt', files: { [packageFile]: real, '.git/HEAD': 'ref: refs/heads/main\n' }, loads: packageFile },
      { name: 'installed', files: both, loads: packageFile },
      { name: path.join('consumer-both', 'node_modules', 'tessaly'), files: both, loads: packageFile },
    ];
    for (const { name, files, loads } of cases) {
      const result = load(path.join(scratch, name), files);
      assert.equal(result.status, 0, `${name}: ${result.stderr}`);
      assert.equal(result.uri, 'file:///x', name);
      assert.deepEqual(result.native, [path.join(scratch, name, loads)], name);
    }
    // In a checkout whose build does not load, the platform package is tried after it, and both are named.
    const broken = load(path.join(scratch, 'clone-broken'), { '.git/HEAD': 'x', [builtFile]: 'not a shared library', [packageFile]: 'neither' });
    assert.notEqual(broken.status, 0);
    assert.match(broken.stderr, /build\/Release\/tessaly\.node \(built from source\): .*\n.*@tessaly\/linux-x64\/tessaly\.node \(@tessaly\/linux-x64\): /);
  });

  it('in this checkout resolves the module built from the tree', () => {
    // The suite's own loader: what every test file that loads the package gets, whatever packing does.
    const expected = process.env.TESSALY_NATIVE_PATH
      ? path.resolve(process.env.TESSALY_NATIVE_PATH)
      : path.join(root, 'build', 'Release', 'tessaly.node');
    const script = `require(${JSON.stringify(path.join(root, 'lib', 'index.cjs'))});\n` +
      "process.stdout.write(JSON.stringify(Object.keys(require.cache).filter((file) => file.endsWith('.node'))));";
    const result = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8' });
    assert.equal(result.status, 0, result.stderr);
    assert.deepEqual(JSON.parse(result.stdout), [expected]);
  });
});
