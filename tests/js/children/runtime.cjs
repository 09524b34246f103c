// What every child program in this folder starts with: the module (from the entry the test names in
// TESSALY_ENTRY), the test's input (TESSALY_CHILD_INPUT, JSON), emit(value) to hand a JSON value back,
// run(body) for an async body whose failure fails the child with its stack, and settle and measure for
// the collection tests. Run by runChild in ../support/child.mjs.
'use strict';

const MARK = '\u0000tessaly-emit\u0000';

const tessaly = require(process.env.TESSALY_ENTRY);
const input = require('./input.cjs');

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

/**
 * Full collections (node --expose-gc) until finalizers have had their turns. Each round first ends the
 * current job, so objects that a WeakRef handed out during it are no longer held for it, lets queued
 * finalizers run, and then collects.
 */
async function settle(rounds = 12) {
  for (let i = 0; i < rounds; i++) {
    await new Promise((resolve) => setImmediate(resolve));
    globalThis.gc();
  }
}

/**
 * Runs round(offset, n) over `total` iterations in rounds of `chunk`, collecting after each; gives the
 * resident memory after the first tenth and at the end.
 */
async function measure(total, chunk, round) {
  let before = 0;
  for (let made = 0; made < total; made += chunk) {
    round(made, Math.min(chunk, total - made));
    await settle(2);
    if (before === 0 && made + chunk >= total / 10) before = process.memoryUsage().rss;
  }
  await settle();
  return { before, after: process.memoryUsage().rss };
}

module.exports = { tessaly, input, emit, run, settle, measure };
