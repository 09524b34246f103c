// Runs JavaScript in a child Node.js process that has the module loaded, for what a test cannot do in
// its own process: a chosen working directory, --expose-gc, another user, or a call that might hang.
//
//   const { value } = runChild('project_keeps_detector.cjs', { input: { ws }, flags: ['--expose-gc'] });
//   value  // the value the child passed to emit(), read back as JSON
//
// The program is a file in tests/js/children/ (a name ending in ".cjs"): it starts with
// `require('./runtime.cjs')`, which gives it `tessaly`, `input` (the JSON value given here), `emit`,
// `run` and `settle`. Children whose code the test composes from pieces (the hostile-input tests) give
// the source itself instead: it runs as the body of an async CommonJS function with `tessaly`, `input`
// and `emit(value)` in scope. `env` is added to this process's environment. A child that does not
// finish within `guardMs` is killed; that is a guard against a hang turning into a stuck test run, not
// a measure of speed, and it fails the test with the child's output.
//
// `unprivileged: true` runs the child as user and group 65534 when the tests run as root (so that
// permission bits mean something); the folders it reads must then be searchable by that user.
// `unprivilegedSkip()` says why that cannot be done here, or gives false when it can.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  unprivilegedChildren, unprivilegedCommand, unprivilegedEntry, unprivilegedEnv, unprivilegedUnavailable,
} from './unprivileged.mjs';

const require = createRequire(import.meta.url);
export const entry = require.resolve('../../../lib/index.cjs');
const childrenDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'children');

export function unprivilegedSkip() {
  return unprivilegedUnavailable() ?? false;
}

const MARK = '\u0000tessaly-emit\u0000';

export function runChild(program, { input = {}, cwd, flags = [], env = {}, guardMs = 120_000, unprivileged = false } = {}) {
  const isFile = /^[\w.-]+\.cjs$/.test(program);
  const folder = unprivileged ? unprivilegedChildren(childrenDir) : childrenDir;
  const source = `
    const { tessaly, input, emit } = require(${JSON.stringify(path.join(folder, 'runtime.cjs'))});
    (async () => { ${program}\n })().catch((error) => {
      console.error(error && error.stack ? error.stack : String(error));
      process.exitCode = 1;
    });
  `;
  const code = isFile ? [path.join(folder, program)] : ['-e', source];
  let command = [process.execPath, ...flags, ...code];
  const childEnv = {
    ...env,
    TESSALY_ENTRY: unprivileged ? unprivilegedEntry() : entry,
    TESSALY_CHILD_INPUT: JSON.stringify(input),
  };
  if (unprivileged) command = unprivilegedCommand(command);
  const result = spawnSync(command[0], command.slice(1), {
    cwd,
    env: unprivileged ? unprivilegedEnv(childEnv) : { ...process.env, ...childEnv },
    encoding: 'utf8',
    timeout: guardMs,
    killSignal: 'SIGKILL',
    maxBuffer: 64 << 20,
  });
  const describe = () => `status ${result.status}, signal ${result.signal}\n${result.stdout}\n${result.stderr}`;
  if (result.error || result.signal || result.status !== 0) {
    throw new Error(`child ${isFile ? program : 'process'} failed (a hang shows as SIGKILL): ${describe()}`);
  }
  const line = result.stdout.split('\n').find((l) => l.startsWith(MARK));
  return { value: line === undefined ? undefined : JSON.parse(line.slice(MARK.length)), stdout: result.stdout };
}
