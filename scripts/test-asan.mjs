// Builds the module with AddressSanitizer and UndefinedBehaviorSanitizer into build/asan and runs the
// whole JavaScript suite against it, failing on any sanitizer report from any process of the run.
//
//   npm run test:asan [-- tests/js/70.lifetime.test.mjs ...]    (default: every tests/js/*.test.mjs)
//
// Node itself is not instrumented, so the sanitizer runtime is preloaded into it (LD_PRELOAD) and the
// package loader is pointed at the instrumented module (TESSALY_NATIVE_PATH). Every process started
// by the tests inherits both. AddressSanitizer and LeakSanitizer reports go to files under
// build/asan/reports (one per process), which are printed and counted at the end; the leak checker
// runs at every process exit, with the suppressions of tests/asan/lsan.supp. UndefinedBehaviorSanitizer
// (GCC's, next to AddressSanitizer) writes to standard error only, so the output of the run is scanned
// for its reports as well; any finding stops the process that made it. Iteration counts of the stress
// tests are scaled down (TESSALY_STRESS_SCALE).
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { availableParallelism } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.join(root, 'build', 'asan');
const reports = path.join(buildDir, 'reports');
const suppressions = path.join(root, 'tests', 'asan', 'lsan.supp');

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit', ...options });
  if (result.error) console.error(`test:asan: could not run ${command}: ${result.error.message}`);
  return result.status === 0;
}

if (!run('node', ['scripts/build.mjs', '-DTESSALY_SANITIZE=ON'], { env: { ...process.env, TESSALY_BUILD_DIR: buildDir } })) {
  process.exit(1);
}
const modulePath = path.join(buildDir, 'tessaly.node');

// The runtime the module was linked against: GCC's, found next to the compiler.
const compiler = process.env.CXX || 'g++';
const located = spawnSync(compiler, ['-print-file-name=libasan.so'], { encoding: 'utf8' });
const libasan = located.status === 0 ? located.stdout.trim() : '';
if (!path.isAbsolute(libasan) || !fs.existsSync(libasan)) {
  console.error(`test:asan: ${compiler} does not know where libasan.so is (got "${libasan}")`);
  process.exit(1);
}

fs.rmSync(reports, { recursive: true, force: true });
// World-writable: some tests run a child as an unprivileged user, whose reports must land here too.
fs.mkdirSync(reports, { recursive: true, mode: 0o1777 });
fs.chmodSync(reports, 0o1777);

const common = `log_path=${path.join(reports, 'report')}:log_exe_name=1`;
const env = {
  ...process.env,
  LD_PRELOAD: [libasan, process.env.LD_PRELOAD].filter(Boolean).join(':'),
  TESSALY_NATIVE_PATH: modulePath,
  TESSALY_STRESS_SCALE: process.env.TESSALY_STRESS_SCALE ?? '0.2',
  ASAN_OPTIONS: [
    common,
    'detect_leaks=1',
    'abort_on_error=1',
    'halt_on_error=1',
    process.env.ASAN_OPTIONS,
  ].filter(Boolean).join(':'),
  // A leak is written to its report file and counted below, but does not change the exit status: the
  // compilers and tools some tests run leak by design and must keep working.
  LSAN_OPTIONS: [`suppressions=${suppressions}`, 'print_suppressions=0', 'exitcode=0', process.env.LSAN_OPTIONS]
    .filter(Boolean).join(':'),
  UBSAN_OPTIONS: [common, 'halt_on_error=1', 'print_stacktrace=1', process.env.UBSAN_OPTIONS].filter(Boolean).join(':'),
};

const jsDir = path.join(root, 'tests', 'js');
const files = process.argv.length > 2
  ? process.argv.slice(2)
  : fs.readdirSync(jsDir)
    .filter((name) => name.endsWith('.test.mjs') || name.endsWith('.test.cjs'))
    .sort()
    .map((name) => path.join('tests', 'js', name));
const jobs = String(Math.max(1, availableParallelism()));
const reportMark = /runtime error:|ERROR: (AddressSanitizer|LeakSanitizer)|SUMMARY: (AddressSanitizer|UndefinedBehaviorSanitizer)/;

/**
 * Runs `list` under node --test with the sanitizers; resolves with whether the tests passed, how many
 * report lines their output held, and the test files whose process failed as a whole (a crash, an
 * abort at exit: node --test names the file itself then).
 */
function runSuite(list, concurrency) {
  let streamed = 0;
  let failures = 0;
  const failedFiles = [];
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--test', `--test-concurrency=${concurrency}`, ...list], {
      cwd: root, env, stdio: ['ignore', 'pipe', 'pipe'],
    });
    for (const [stream, sink] of [[child.stdout, process.stdout], [child.stderr, process.stderr]]) {
      let pending = '';
      stream.on('data', (chunk) => {
        sink.write(chunk);
        const lines = (pending + chunk.toString('utf8')).split('\n');
        pending = lines.pop();
        streamed += lines.filter((line) => reportMark.test(line)).length;
        if (stream === child.stdout) {
          for (const line of lines) {
            if (!line.startsWith('not ok ')) continue;
            failures += 1;
            const failed = /^not ok \d+ - (.+\.test\.[mc]js)$/.exec(line);
            if (failed) failedFiles.push(path.relative(root, failed[1]));
          }
        }
      });
    }
    child.on('error', (error) => {
      console.error(`test:asan: could not run node --test: ${error.message}`);
      resolve({ passed: false, streamed, failedFiles, failures });
    });
    child.on('close', (code) => resolve({ passed: code === 0, streamed, failedFiles, failures }));
  });
}

// Files are named report.<program>.<pid>. Other programs the tests run (mkfifo, script, ...) inherit the
// preloaded runtime too, but never load the module: what it says about them is shown, not counted.
const program = (name) => name.split('.').slice(1, -1).join('.');
function reportFiles() {
  const written = fs.readdirSync(reports).filter((name) => fs.statSync(path.join(reports, name)).size > 0);
  const found = written.filter((name) => program(name) === path.basename(process.execPath));
  return { found, others: written.filter((name) => !found.includes(name)) };
}

let { passed, streamed, failedFiles, failures } = await runSuite(files, jobs);
let { found, others } = reportFiles();

// LeakSanitizer's own tracer (the thread that stops the others to look for leaks at exit) now and then
// crashes when the machine is loaded, and the process aborts at its exit with a "fatal error" of the
// leak checker instead of a finding. When that, and nothing else, failed the run (every failure a file
// whose process ended so, every report such an error), those files run once more, one at a time; the
// run fails if they fail again or report anything.
const tracerOnly = (name) => {
  const text = fs.readFileSync(path.join(reports, name), 'utf8');
  return text.includes('LeakSanitizer has encountered a fatal error') && !reportMark.test(text);
};
if (!passed && streamed === 0 && failedFiles.length > 0 && failures === failedFiles.length && found.length > 0 &&
    found.every(tracerOnly)) {
  for (const name of found) {
    console.error(`\n==== sanitizer report ${name}`);
    console.error(fs.readFileSync(path.join(reports, name), 'utf8'));
  }
  console.log(`test:asan: the leak checker itself crashed at the exit of ${failedFiles.join(', ')}; ` +
    'they run once more, one at a time');
  const first = `${reports}-first-run`;
  fs.rmSync(first, { recursive: true, force: true });
  fs.renameSync(reports, first);
  fs.mkdirSync(reports, { recursive: true, mode: 0o1777 });
  fs.chmodSync(reports, 0o1777);
  ({ passed, streamed } = await runSuite(failedFiles, 1));
  ({ found, others } = reportFiles());
}

for (const name of found) {
  console.error(`\n==== sanitizer report ${name}`);
  console.error(fs.readFileSync(path.join(reports, name), 'utf8'));
}
if (others.length > 0) {
  const counts = new Map();
  for (const name of others) counts.set(program(name), (counts.get(program(name)) ?? 0) + 1);
  const list = [...counts].map(([name, n]) => `${name} (${n})`).join(', ');
  console.log(`test:asan: not counted, from programs that do not load the module: ${list}`);
}
console.log(`test:asan: ${files.length} test files against ${path.relative(root, modulePath)}; ` +
  `tests ${passed ? 'passed' : 'FAILED'}; ${found.length} report file(s), ${streamed} report line(s) in the output`);
process.exit(passed && found.length === 0 && streamed === 0 ? 0 : 1);
