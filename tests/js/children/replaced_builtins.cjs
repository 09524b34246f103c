// For the children that check what the module does once a caller has replaced built-ins:
// whileReplaced(broken, replaced, accessors, body) replaces every listed member with `broken`, defines
// every listed accessor, runs body(), and then puts every property back as it was (Node.js itself needs
// them). It gives body's result, or the failure's stack after `label`. While the built-ins are replaced
// it calls only what it took when this file was loaded.
'use strict';

const getDescriptor = Object.getOwnPropertyDescriptor;
const putBack = Reflect.defineProperty;

/**
 * `replaced`: [object, [key, ...]] pairs, each member assigned `broken`; `accessors`: [object, key,
 * descriptor] triples, each defined with its descriptor.
 */
function whileReplaced(label, broken, replaced, accessors, body) {
  const saved = [];
  const remember = (object, key) => { saved[saved.length] = { object, key, descriptor: getDescriptor(object, key) }; };
  for (let i = 0; i < replaced.length; i++) {
    for (let k = 0; k < replaced[i][1].length; k++) remember(replaced[i][0], replaced[i][1][k]);
  }
  for (let i = 0; i < accessors.length; i++) remember(accessors[i][0], accessors[i][1]);
  for (let i = 0; i < accessors.length; i++) putBack(accessors[i][0], accessors[i][1], accessors[i][2]);
  for (let i = 0; i < replaced.length; i++) {
    for (let k = 0; k < replaced[i][1].length; k++) replaced[i][0][replaced[i][1][k]] = broken;
  }
  let result;
  try {
    result = body();
  } catch (error) {
    result = label + ' failed: ' + error.stack;
  }
  for (let i = saved.length - 1; i >= 0; i--) {
    if (saved[i].descriptor === undefined) delete saved[i].object[saved[i].key];
    else putBack(saved[i].object, saved[i].key, saved[i].descriptor);
  }
  return result;
}

module.exports = { whileReplaced };
