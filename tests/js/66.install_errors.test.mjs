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

describe('build errors', () => {
  it('name the missing tool and how to install it, before anything is built', () => {
    const cases = [
      { name: 'no-cmake', programs: ['node'], says: [/CMake \(3\.20 or newer\) was not found/, /apt-get install cmake/, /npm rebuild tessaly/] },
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
    for (const name of ['index.cjs', 'prebuilt.cjs', 'element_json_file_reference.cjs']) {
      fs.copyFileSync(path.join(root, 'lib', name), path.join(lib, name));
    }
    for (const [name, content] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
      if (Buffer.isBuffer(content) || typeof content === 'string') fs.writeFileSync(path.join(folder, name), content);
      else fs.copyFileSync(content.copy, path.join(folder, name));
    }
    const script = `process.stdout.write(require(${JSON.stringify(path.join(lib, 'index.cjs'))}).Uri.file('/x').toString())`;
    return spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', env: baseEnv });
  }
  const prebuiltFile = path.join('prebuilds', 'linux-x64', 'tessaly.node');
  const builtFile = path.join('build', 'Release', 'tessaly.node');

  it('says `npm rebuild tessaly` in an installing project and `npm run build` in a checkout', () => {
    const installed = load(path.join(scratch, 'consumer', 'node_modules', 'tessaly'));
    assert.notEqual(installed.status, 0);
    assert.match(installed.stderr, /the native module was not found or could not be loaded/);
    assert.match(installed.stderr, /`npm rebuild tessaly`/);
    assert.match(installed.stderr, /apt-get install cmake g\+\+/);
    assert.doesNotMatch(installed.stderr, /npm run build/);

    const checkout = load(path.join(scratch, 'checkout'));
    assert.match(checkout.stderr, /`npm run build`/);
  });

  it('takes the prebuilt binary first, falls back to the source build, and names each file tried and why it failed', {
    skip: process.arch !== 'x64' && 'prebuilt binaries are made for linux-x64 only',
  }, () => {
    const real = { copy: path.join(root, 'build', 'Release', 'tessaly.node') };
    // A prebuilt binary that does not load (not an ELF file) and no source build: both reasons are given.
    const broken = load(path.join(scratch, 'broken'), { [prebuiltFile]: 'not a shared library' });
    assert.notEqual(broken.status, 0);
    assert.match(broken.stderr, /prebuilds\/linux-x64\/tessaly\.node \(prebuilt binary\): .*(invalid ELF header|too short)/);
    assert.match(broken.stderr, /build\/Release\/tessaly\.node \(built from source\): not there/);
    // The same broken prebuilt binary beside a source build: the source build serves.
    const fallback = load(path.join(scratch, 'fallback'), { [prebuiltFile]: 'not a shared library', [builtFile]: real });
    assert.equal(fallback.status, 0, fallback.stderr);
    assert.equal(fallback.stdout, 'file:///x');
    // A prebuilt binary that loads is taken, with no source build present.
    const shipped = load(path.join(scratch, 'shipped'), { [prebuiltFile]: real });
    assert.equal(shipped.status, 0, shipped.stderr);
    assert.equal(shipped.stdout, 'file:///x');
  });
});
