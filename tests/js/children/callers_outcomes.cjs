// outcomes(calls, value): calls every function named in the table `calls`, one row a call
// [name, leading arguments] (name as "Class.function" of the module), with the arguments and then
// `value`; gives per name the code and message start of what the call threw, or "returned".
'use strict';
const { tessaly } = require('./runtime.cjs');

function outcome(call, value) {
  try {
    call(value);
    return 'returned';
  } catch (error) {
    if (!(error instanceof Error)) return 'threw ' + typeof error;
    return (error.code ?? error.name) + ': ' + error.message.slice(0, 36);
  }
}

function callOf(name, leading) {
  const [owner, member] = name.split('.');
  const fn = tessaly[owner][member];
  if (typeof fn !== 'function') throw new Error(`no function ${name} in the module`);
  return (value) => fn.call(tessaly[owner], ...leading, value);
}

module.exports = function outcomes(calls, value) {
  return Object.fromEntries(calls.map(([name, leading]) => [name, outcome(callOf(name, leading), value)]));
};
