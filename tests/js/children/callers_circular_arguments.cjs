// Argument values whose descriptions lead in circles, throw, or meet a replaced JSON.stringify, given to
// every call of the table `calls` (see callers_outcomes.cjs).
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');
const outcomesOf = require('./callers_outcomes.cjs');

run(async () => {
  const outcomes = (value) => outcomesOf(input.calls, value);
  // A function whose name is the function itself, and a hundred thousand functions each named by
  // the next: describing one meets the other without any JavaScript running in between.
  const self = function () {};
  Object.defineProperty(self, 'name', { value: self });
  let chain = function () {};
  for (let i = 0; i < 100000; i++) {
    const next = function () {};
    Object.defineProperty(next, 'name', { value: chain });
    chain = next;
  }
  const namedByObject = function () {};
  Object.defineProperty(namedByObject, 'name', { value: { toJSON() { return namedByObject; } } });
  const cyclic = {};
  cyclic.self = cyclic;
  const revoked = Proxy.revocable({}, {});
  revoked.revoke();
  const trapping = new Proxy({}, { get() { throw new Error('trap'); }, ownKeys() { throw Symbol('keys'); } });
  const symbolThrower = { toJSON() { throw Symbol('nope'); } };
  const nameGetter = function () {};
  Object.defineProperty(nameGetter, 'name', { get() { throw 7; } });
  const results = {
    self: outcomes(self), chain: outcomes(chain), namedByObject: outcomes(namedByObject), cyclic: outcomes(cyclic),
    revoked: outcomes(revoked.proxy), trapping: outcomes(trapping), symbolThrower: outcomes(symbolThrower),
    nameGetter: outcomes(nameGetter),
  };
  // JSON.stringify itself replaced: returning objects (described in turn), functions, or itself.
  const original = JSON.stringify;
  JSON.stringify = () => ({});
  results.stringifyObject = outcomes({});
  JSON.stringify = () => JSON.stringify;
  results.stringifyFunction = outcomes({});
  JSON.stringify = 5;
  results.stringifyNumber = outcomes({});
  JSON.stringify = original;
  results.after = tessaly.Uri.file('/still/works').toString();
  emit(results);
});
