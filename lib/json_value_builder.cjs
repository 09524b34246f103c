// buildJsonValue: the JavaScript value of a JSON value from its packed description, which the native
// module writes (src/binding/json_description.h, where the encoding is given in full) and hands over in
// one call: ops (a Uint32Array of operations), numbers (a Float64Array) and the texts (strings). The
// loader (index.cjs) gives this function to the native module once, when it loads it.
//
// It makes the values with ordinary assignments, the same [[Set]] that a conversion through Node-API
// does, so setters inherited from Object.prototype or Array.prototype run as they would there, in the
// same order; a value is complete before it is set on its container, and "__proto__" becomes an own data
// property, as JSON.parse makes it. Key strings it made are kept in a list of its own from one call to
// the next; ops[0] says how many of them the description relies on.
//
// Sloppy-mode code on purpose (this file has no 'use strict'): an assignment that an inherited read-only
// property or a getter without setter refuses is skipped without an error, as napi_set_property skips
// it. A "__proto__" member that cannot be defined (a setter run earlier made the object non-extensible)
// ends the conversion with undefined, which the native side turns into the error napi_define_properties
// gives. String.prototype.slice, Reflect.defineProperty, Array and Object.setPrototypeOf are taken when
// this file loads; the descriptor it defines with and its list of keys have no prototype, so nothing
// inherited can add to them or run while they are filled.
//
// Operation kinds (low three bits; the payload above them): 0 null, 1 false, 2 true, 3 small integer,
// 4 next number, 5 string (0x10000000 added: it starts the next text), 6 array, 7 object (each member:
// its key's index, 0xFFFFFFFF for "__proto__", then its value).
const slice = Function.prototype.call.bind(String.prototype.slice);
const define = Reflect.defineProperty;
const NewArray = Array;
const keys = [];
Object.setPrototypeOf(keys, null);
let keyCount = 0;
function buildJsonValue(ops, numbers, ...texts) {
  let text = texts[0];
  let c = 0;
  const first = ops[0];
  const added = ops[1];
  if (first !== keyCount) keys.length = first;
  let p = 2;
  let t = 0;
  for (let k = first, end = first + added; k < end; k++) {
    const next = t + ops[p++];
    keys[k] = slice(text, t, next);
    t = next;
  }
  keyCount = first + added;
  let q = 0;
  let frame = null;
  let value;
  for (;;) {
    const op = ops[p++];
    const n = op >>> 3;
    switch (op & 7) {
      case 0: value = null; break;
      case 1: value = false; break;
      case 2: value = true; break;
      case 3: value = n; break;
      case 4: value = numbers[q++]; break;
      case 5:
        if (n < 0x10000000) {
          value = slice(text, t, t + n);
          t += n;
        } else {
          text = texts[++c];
          t = n - 0x10000000;
          value = slice(text, 0, t);
        }
        break;
      case 6:
        value = new NewArray(n);
        if (n !== 0) {
          frame = { up: frame, container: value, left: n, index: 0, key: -1 };
          continue;
        }
        break;
      default:
        value = {};
        if (n !== 0) {
          frame = { up: frame, container: value, left: n, index: 0, key: ops[p++] };
          continue;
        }
    }
    for (;;) {
      if (frame === null) return value;
      const key = frame.key;
      if (key < 0) {
        frame.container[frame.index++] = value;
      } else if (key === 0xFFFFFFFF) {
        const own = { __proto__: null, value: value, writable: true, enumerable: true, configurable: true };
        if (!define(frame.container, '__proto__', own)) return undefined;
      } else {
        frame.container[keys[key]] = value;
      }
      if (--frame.left !== 0) {
        if (key >= 0) frame.key = ops[p++];
        break;
      }
      value = frame.container;
      frame = frame.up;
    }
  }
}

module.exports = { buildJsonValue };
