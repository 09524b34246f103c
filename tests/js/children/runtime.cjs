// What every child program in this folder starts with: the module (from the entry the test names in
// TESSALY_ENTRY), the test's input (TESSALY_CHILD_INPUT, JSON), emit(value) to hand a JSON value back,
// and run(body) for an async body whose failure fails the child with its stack. Run by runChild in
// ../support/child.mjs.
'use strict';

const MARK = '\u0000tessaly-emit\u0000';

const tessaly = require(process.env.TESSALY_ENTRY);
const input = JSON.parse(process.env.TESSALY_CHILD_INPUT ?? '{}');

function emit(value) {
  process.stdout.write(MARK + JSON.stringify(value) + '\n');
}

function run(body) {
  Promise.resolve()
    .then(body)
    .catch((error) => {
      console.error(error && error.stack ? error.stack : String(error));
      process.exitCode = 1;
    });
}

/** Runs the garbage collector (node --expose-gc) and lets finalizers run, `rounds` times. */
async function settle(rounds = 10) {
  for (let i = 0; i < rounds; i++) {
    globalThis.gc();
    await new Promise((resolve) => setImmediate(resolve));
  }
}

module.exports = { tessaly, input, emit, run, settle };
