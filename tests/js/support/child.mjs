// Runs a program in a child Node.js process, for what a test cannot do in its own process: a chosen
// working directory, --expose-gc, another user, a call that might hang, or a fixture built by a
// process of its own.
//
//   const { value } = runChild('project_keeps_detector.cjs', { input: { ws }, flags: ['--expose-gc'] });
//   value  // the value the child passed to emit(), read back as JSON
//
// The program is a file in tests/js/children/ (a name ending in ".cjs"). One that uses the module
// starts with `require('./runtime.cjs')`, which gives it `tessaly`, `input` (the JSON value given
// here), `emit`, `run` and `settle`. `env` is added to this process's environment. A child that does
// not finish within `guardMs` is killed; that is a guard against a hang turning into a stuck test run,
// not a measure of speed, and it fails the test with the child's output.
//
// `bare: true` is for programs that build fixtures and never load the module: they read `input` from
// ./input.cjs and run without the sanitizer runtime the sanitizer run preloads (see plainEnv).
// `startChild` starts such a program in the background, for a fixture that keeps changing while a test
// runs, and gives `stop()`, which kills it and waits for its end.
//
// `startWorker` runs a program of the same folder (a worker_*.cjs) as a worker thread of this process,
// with the module and `workerData` the worker's own; such a program starts with
// `require('./runtime.cjs')` too, and answers through `parentPort`.
//
// `unprivileged: true` runs the child as user and group 65534 when the tests run as root (so that
// permission bits mean something); the folders it reads must then be searchable by that user.
// `unprivilegedSkip()` says why that cannot be done here, or gives false when it can.
import { spawn, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';
import { plainEnv } from './stress.mjs';
import { guard } from './emulation.mjs';
import {
  unprivilegedChildren, unprivilegedCommand, unprivilegedEntry, unprivilegedEnv, unprivilegedUnavailable,
} from './unprivileged.mjs';

const require = createRequire(import.meta.url);
const entry = require.resolve('../../../lib/index.cjs');
const childrenDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'children');

export function unprivilegedSkip() {
  return unprivilegedUnavailable() ?? false;
}

const MARK = '\u0000tessaly-emit\u0000';

/** The command line and environment of the child program `program`. */
function childProcess(program, { input = {}, flags = [], env = {}, unprivileged = false, bare = false }) {
  if (!/^[\w.-]+\.cjs$/.test(program)) throw new Error(`a child program is a file name in tests/js/children/, not ${program}`);
  const folder = unprivileged ? unprivilegedChildren(childrenDir) : childrenDir;
  const command = [process.execPath, ...flags, path.join(folder, program)];
  const childEnv = {
    ...env,
    TESSALY_ENTRY: unprivileged ? unprivilegedEntry() : entry,
    TESSALY_CHILD_INPUT: JSON.stringify(input),
  };
  if (unprivileged) return { command: unprivilegedCommand(command), env: unprivilegedEnv(childEnv) };
  return { command, env: { ...(bare ? plainEnv() : process.env), ...childEnv } };
}

export function runChild(program, { cwd, guardMs = 120_000, ...options } = {}) {
  // The guard against a hang, lengthened under an emulator (support/emulation.mjs).
  guardMs = guard(guardMs);
  const { command, env } = childProcess(program, options);
  const result = spawnSync(command[0], command.slice(1), {
    cwd,
    env,
    encoding: 'utf8',
    timeout: guardMs,
    killSignal: 'SIGKILL',
    maxBuffer: 64 << 20,
  });
  const describe = () => `status ${result.status}, signal ${result.signal}\n${result.stdout}\n${result.stderr}`;
  if (result.error || result.signal || result.status !== 0) {
    throw new Error(`child ${program} failed (a hang shows as SIGKILL): ${describe()}`);
  }
  const line = result.stdout.split('\n').find((l) => l.startsWith(MARK));
  return { value: line === undefined ? undefined : JSON.parse(line.slice(MARK.length)), stdout: result.stdout };
}

export function startChild(program, { cwd, ...options } = {}) {
  const { command, env } = childProcess(program, options);
  const child = spawn(command[0], command.slice(1), { cwd, env, stdio: 'ignore' });
  const ended = new Promise((resolve) => child.once('exit', resolve));
  return {
    async stop() {
      child.kill('SIGKILL');
      await ended;
    },
  };
}

export function startWorker(program, { workerData } = {}) {
  if (!/^worker_[\w.-]+\.cjs$/.test(program)) throw new Error(`a worker program is a worker_*.cjs file in tests/js/children/, not ${program}`);
  return new Worker(path.join(childrenDir, program), { workerData, env: { ...process.env, TESSALY_ENTRY: entry } });
}
