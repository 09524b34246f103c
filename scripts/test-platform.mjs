// Runs the tests of another platform from a Linux x64 machine:
//   node scripts/test-platform.mjs <win32-x64|linux-arm64> [--native-only | --js-only] [--no-build] [tests/js/<file> ...]
// 1. cross-builds the module and the native tests into build/<target>/ (scripts/cross-build.mjs);
// 2. runs the native tests with CTest, each under the target's emulator (Wine, or qemu-user-static);
// 3. runs the JavaScript suite (tests/js, the files `npm test` runs, or the files named) with that
//    platform's own Node.js (the pinned binary of scripts/platform/nodes.json) under the same emulator,
//    against the cross-built module (TESSALY_NATIVE_PATH).
// Fails when any step fails. The emulators: wine64 (Debian's wine64: /usr/lib/wine/wine64, or wine64 or
// wine on PATH), with its own prefix in build/<target>/wine-prefix; qemu-aarch64-static with the
// target's libraries from /usr/aarch64-linux-gnu (g++-aarch64-linux-gnu brings them).
// TESSALY_TEST_JOBS sets the parallelism (default: the processors this process may run on);
// TESSALY_TEST_TIMEOUT_MS the time after which a test file still running is stopped (default 20 min);
// TESSALY_WINE_PREFIX another Wine prefix than build/win32-x64/wine-prefix (runs side by side each need
// their own: a run stops its Wine server when it ends); --no-build runs what is built already.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { availableParallelism } from 'node:os';
import path from 'node:path';
import { TARGETS, buildDirOf, buildTarget, nodeBinary, root } from './cross-build.mjs';

const args = process.argv.slice(2);
const target = args[0];
if (!TARGETS[target]) {
  console.error(`usage: node scripts/test-platform.mjs <${Object.keys(TARGETS).join('|')}> [--native-only | --js-only] [--no-build] [tests/js/<file> ...]`);
  process.exit(2);
}
const nativeOnly = args.includes('--native-only');
const jsOnly = args.includes('--js-only');
const noBuild = args.includes('--no-build');
const named = args.slice(1).filter((a) => !a.startsWith('--'));
const jobs = Math.max(1, Number(process.env.TESSALY_TEST_JOBS) || availableParallelism());
const buildDir = buildDirOf(target);
const started = Date.now();

function seconds(since) {
  return `${((Date.now() - since) / 1000).toFixed(1)} s`;
}

function which(names, extra = []) {
  for (const name of names) {
    for (const dir of [...(process.env.PATH ?? '').split(':'), ...extra]) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {
        // not here
      }
    }
  }
  return null;
}

function run(command, commandArgs, options = {}) {
  const result = spawnSync(command, commandArgs, { cwd: root, stdio: 'inherit', ...options });
  if (result.error) console.error(`tessaly: could not run ${command}: ${result.error.message}`);
  return result.status === 0;
}

/** A Unix path as Wine shows it to Windows programs (drive Z: is the root folder). */
function windowsPath(file) {
  return 'Z:' + path.resolve(file).replaceAll('/', '\\');
}

// The emulator of the target: how to start its node, and the environment of its programs.
function emulator() {
  if (target === 'win32-x64') {
    const wine = which(['wine64', 'wine'], ['/usr/lib/wine']);
    if (!wine) throw new Error('wine64 not found: apt-get install wine64');
    const wineserver = which(['wineserver64', 'wineserver'], ['/usr/lib/wine']);
    const prefix = path.resolve(process.env.TESSALY_WINE_PREFIX || path.join(buildDir, 'wine-prefix'));
    const env = {
      ...process.env,
      WINEPREFIX: prefix,
      WINEDEBUG: '-all',
      // No Mono or Gecko installer: nothing here needs .NET or a browser engine.
      WINEDLLOVERRIDES: 'mscoree,mshtml=',
      WINEARCH: 'win64',
    };
    delete env.DISPLAY;
    const ready = path.join(prefix, 'tessaly-ready');
    if (!fs.existsSync(ready)) {
      // A new prefix, told to be Windows 10: Node.js 20 refuses to start on what Wine reports by default.
      fs.mkdirSync(prefix, { recursive: true });
      run(wine, ['reg', 'add', 'HKCU\\Software\\Wine', '/v', 'Version', '/d', 'win10', '/f'], {
        env,
        stdio: ['ignore', 'ignore', 'inherit'],
      });
      if (wineserver) run(wineserver, ['-w'], { env });
      fs.writeFileSync(ready, '');
    }
    return { wine, wineserver, env, prefix, command: (node, nodeArgs) => [wine, [node, ...nodeArgs]] };
  }
  const qemu = which(['qemu-aarch64-static', 'qemu-aarch64']);
  if (!qemu) throw new Error('qemu-aarch64-static not found: apt-get install qemu-user-static');
  const sysroot = '/usr/aarch64-linux-gnu';
  return { qemu, sysroot, env: { ...process.env }, command: (node, nodeArgs) => [qemu, ['-L', sysroot, node, ...nodeArgs]] };
}

let ok = true;
let emu;
let node;
try {
  emu = emulator();
  node = jsOnly || !nativeOnly ? nodeBinary(target) : null;
  const since = Date.now();
  // The native tests that run Node.js (the Unicode tables against its data, the generated workspace)
  // run Windows' own under Wine; under qemu they run the build machine's, which the kernel can start.
  const cmakeArgs = target === 'win32-x64' && !jsOnly
    ? [`-DTESSALY_NODE_EXECUTABLE=${windowsPath(nodeBinary(target)).replaceAll('\\', '/')}`]
    : [];
  if (!noBuild) {
    buildTarget(target, { tests: !jsOnly, jobs, env: emu.env, cmakeArgs });
    console.log(`tessaly: ${target} built in ${seconds(since)}`);
  }
} catch (error) {
  console.error(`tessaly: ${error.message}`);
  process.exit(1);
}

// A persistent wineserver for the whole run: every Wine process of the run shares it instead of
// starting its own. The first Windows program of a session also starts Wine's services (winedevice,
// plugplay...), which live as long as the server and keep the standard output and error they were
// given: a program started first with nothing attached starts them, so that no later program's pipe
// (CTest reads the tests' output through one) stays open after that program exits.
if (emu.wineserver) {
  spawnSync(emu.wineserver, ['-p'], { env: emu.env, stdio: 'inherit' });
  spawnSync(emu.wine, ['cmd.exe', '/c', 'exit'], { env: emu.env, stdio: 'ignore' });
}

function stopWine() {
  if (emu.wineserver) spawnSync(emu.wineserver, ['-k'], { env: emu.env, stdio: 'ignore' });
}

if (!jsOnly) {
  const since = Date.now();
  ok = run('ctest', ['--test-dir', buildDir, '--output-on-failure', '-j', String(jobs), '--timeout', '600'], { env: emu.env }) && ok;
  console.log(`tessaly: ${target} native tests ran in ${seconds(since)}`);
}

async function runJs() {
  const jsDir = path.join(root, 'tests', 'js');
  const files = named.length
    ? named
    : fs
        .readdirSync(jsDir)
        .filter((name) => name.endsWith('.test.mjs') || name.endsWith('.test.cjs'))
        .sort()
        .map((name) => path.join('tests', 'js', name));
  // The tests lengthen their guards against hangs, and leave out what cannot be measured, by the
  // emulator's name (tests/js/support/emulation.mjs).
  // The iteration counts of the lifetime and stress tests are scaled down as for the sanitizer run
  // (tests/js/support/stress.mjs): the native run makes the full counts, this one checks that the same
  // code paths hold on this platform.
  const env = {
    ...emu.env,
    TESSALY_EMULATOR: target === 'win32-x64' ? 'wine' : 'qemu',
    TESSALY_STRESS_SCALE: process.env.TESSALY_STRESS_SCALE ?? '0.2',
  };
  // A test file (or test) still running after this long is stopped and counts as failed, so that a
  // hang under the emulator ends the run instead of holding it until CI's own limit.
  const timeout = Number(process.env.TESSALY_TEST_TIMEOUT_MS) || 20 * 60_000;
  const nodeArgs = ['--test', `--test-concurrency=${jobs}`, `--test-timeout=${timeout}`];
  const module = path.join(buildDir, 'tessaly.node');
  const since = Date.now();
  let passed;
  if (target === 'win32-x64') {
    env.TESSALY_NATIVE_PATH = windowsPath(module);
    passed = await runEachFile(files, env, ['--test', `--test-timeout=${timeout}`]);
  } else {
    // The kernel cannot start arm64 programs here: process.execPath points at a launcher that starts
    // node under qemu (scripts/platform/emulated-node.cjs), and `node` on PATH is that launcher too.
    const launcherDir = path.join(buildDir, 'node-launcher');
    const launcher = path.join(launcherDir, 'node');
    fs.mkdirSync(launcherDir, { recursive: true });
    const quote = (s) => `'${s.replaceAll("'", "'\\''")}'`;
    fs.writeFileSync(launcher, `#!/bin/sh\nexec ${quote(emu.qemu)} -L ${quote(emu.sysroot)} ${quote(node)} "$@"\n`, { mode: 0o755 });
    env.TESSALY_EMULATED_NODE = launcher;
    env.PATH = `${launcherDir}:${env.PATH}`;
    env.NODE_OPTIONS = [env.NODE_OPTIONS, `--require=${path.join(root, 'scripts', 'platform', 'emulated-node.cjs')}`]
      .filter(Boolean)
      .join(' ');
    env.TESSALY_NATIVE_PATH = module;
    // A test that builds a second addon builds it for arm64.
    env.CC = `${TARGETS[target].compiler.replace(/g\+\+$/, 'gcc')}`;
    const [command, commandArgs] = emu.command(node, [...nodeArgs, ...files]);
    passed = (await runNode(command, commandArgs, env, 'inherit')) === 0;
  }
  console.log(`tessaly: ${target} JavaScript suite ran in ${seconds(since)}`);
  return passed;
}

/** Runs the program to its end; resolves with its exit status (1 when it could not start or was killed). */
function runNode(command, commandArgs, env, stdio) {
  return new Promise((resolve) => {
    const child = spawn(command, commandArgs, { cwd: root, env, stdio });
    child.on('error', (error) => {
      console.error(`tessaly: could not run ${command}: ${error.message}`);
      resolve(1);
    });
    child.on('exit', (code, signal) => resolve(code ?? (signal ? 1 : 0)));
  });
}

/**
 * The Windows suite: each test file in a Node.js of its own under Wine, `jobs` at a time, its output in a
 * file of its own (Node.js under Wine fails writing to a pipe as its standard output, EBADF, when it is
 * the first Windows process), one summary line a file as each ends. Wine now and then fails to start a
 * process when many start at once (spawn gives UNKNOWN): a file that fails is run once more, alone, and
 * fails the suite only if it fails again; the summary names every file that needed its second run.
 */
async function runEachFile(files, env, nodeArgs) {
  // Each prefix has its own folder of logs, so runs side by side do not write into one.
  const logs = path.join(buildDir, process.env.TESSALY_WINE_PREFIX ? `js-logs-${path.basename(emu.prefix)}` : 'js-logs');
  fs.rmSync(logs, { recursive: true, force: true });
  fs.mkdirSync(logs, { recursive: true });
  // The runner's own totals; skipped tests and suites counted from their lines (its total leaves out
  // suites skipped whole).
  const counts = (text) => ({
    ...Object.fromEntries(['pass', 'fail'].map((key) => [key, Number(new RegExp(`^# ${key} (\\d+)`, 'm').exec(text)?.[1] ?? 0)])),
    skipped: text.match(/^\s*ok \d+ - .*# SKIP/gm)?.length ?? 0,
  });
  const runFile = async (file, attempt) => {
    const log = path.join(logs, `${path.basename(file)}${attempt > 1 ? `.${attempt}` : ''}.log`);
    const fd = fs.openSync(log, 'w');
    const started = Date.now();
    const [command, commandArgs] = emu.command(node, [...nodeArgs, file.replaceAll('/', '\\')]);
    const status = await runNode(command, commandArgs, env, ['ignore', fd, fd]);
    fs.closeSync(fd);
    const text = fs.readFileSync(log, 'utf8');
    const c = counts(text);
    const ok = status === 0;
    console.log(
      `${ok ? 'ok    ' : 'FAILED'} ${file} (${c.pass} pass, ${c.fail} fail, ${c.skipped} skipped) in ${seconds(started)}` +
        (attempt > 1 ? ' (second run)' : ''),
    );
    return { file, ok, text, counts: c };
  };
  const results = [];
  let next = 0;
  await Promise.all(
    Array.from({ length: Math.min(jobs, files.length) }, async () => {
      while (next < files.length) results.push(await runFile(files[next++], 1));
    }),
  );
  const failed = results.filter((r) => !r.ok);
  const rerun = [];
  for (const first of failed) {
    const second = await runFile(first.file, 2);
    if (second.ok) {
      rerun.push(first.file);
    } else {
      // Both runs' output: what failed, and whether it failed the same way.
      process.stdout.write(`--- ${first.file}, first run ---\n${first.text}\n--- second run ---\n${second.text}\n`);
    }
    Object.assign(first, second);
  }
  const total = { pass: 0, fail: 0, skipped: 0 };
  for (const r of results) for (const key of Object.keys(total)) total[key] += r.counts[key];
  console.log(`tessaly: ${files.length} files: ${total.pass} tests passed, ${total.fail} failed, ${total.skipped} skipped`);
  if (rerun.length > 0) console.log(`tessaly: passed on their second run: ${rerun.join(', ')} (their first runs are in ${logs})`);
  return results.every((r) => r.ok);
}

if (!nativeOnly) ok = (await runJs()) && ok;
stopWine();
console.log(`tessaly: ${target} ${ok ? 'passed' : 'FAILED'} in ${seconds(started)} (${jobs} jobs)`);
process.exit(ok ? 0 : 1);
