// Runs a piece of JavaScript in a child Node.js process that has the module loaded, for what a test
// cannot do in its own process: a chosen working directory, --expose-gc, or a call that might hang.
//
//   const out = runChild(`emit(tessaly.Uri.file('/x').fsPath)`, { cwd, flags: ['--expose-gc'] });
//   out.value  // the value passed to emit(), read back as JSON
//
// The source runs as the body of an async CommonJS function with `tessaly` (the loaded module) and
// `emit(value)` in scope. `env` is added to this process's environment. A child that does not finish
// within `guardMs` is killed; that is a guard against a hang turning into a stuck test run, not a
// measure of speed, and it fails the test with the child's output.
//
// `unprivileged: true` runs the child as user and group 65534 when the tests run as root (so that
// permission bits mean something); the folders it reads must then be searchable by that user.
// `unprivilegedSkip()` says why that cannot be done here, or gives false when it can.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { unprivilegedCommand, unprivilegedEntry, unprivilegedEnv, unprivilegedUnavailable } from './unprivileged.mjs';

const require = createRequire(import.meta.url);
export const entry = require.resolve('../../../lib/index.cjs');

export function unprivilegedSkip() {
  return unprivilegedUnavailable() ?? false;
}

const MARK = '\u0000tessaly-emit\u0000';

export function runChild(source, { cwd, flags = [], env = {}, guardMs = 120_000, unprivileged = false } = {}) {
  const program = `
    const tessaly = require(${JSON.stringify(unprivileged ? unprivilegedEntry() : entry)});
    const emit = (value) => process.stdout.write(${JSON.stringify(MARK)} + JSON.stringify(value) + '\\n');
    (async () => { ${source}\n })().catch((error) => {
      console.error(error && error.stack ? error.stack : String(error));
      process.exitCode = 1;
    });
  `;
  let command = [process.execPath, ...flags, '-e', program];
  if (unprivileged) command = unprivilegedCommand(command);
  const result = spawnSync(command[0], command.slice(1), {
    cwd,
    env: unprivileged ? unprivilegedEnv(env) : { ...process.env, ...env },
    encoding: 'utf8',
    timeout: guardMs,
    killSignal: 'SIGKILL',
    maxBuffer: 64 << 20,
  });
  const describe = () => `status ${result.status}, signal ${result.signal}\n${result.stdout}\n${result.stderr}`;
  if (result.error || result.signal || result.status !== 0) {
    throw new Error(`child process failed (a hang shows as SIGKILL): ${describe()}`);
  }
  const line = result.stdout.split('\n').find((l) => l.startsWith(MARK));
  return { value: line === undefined ? undefined : JSON.parse(line.slice(MARK.length)), stdout: result.stdout };
}
