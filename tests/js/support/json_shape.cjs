// shape(value): a JSON text that tells apart everything a JSON value converted to JavaScript may differ
// in: the order of own keys, negative zero, holes in arrays, array lengths, prototypes and property
// attributes, so that two values are the same exactly when their shapes are equal strings.
//
// Everything it calls is taken when this file is loaded, so it gives the same answers after a caller
// replaced the built-ins; it reads descriptors only for the members they own.
'use strict';

const ownKeys = Reflect.ownKeys;
const getPrototypeOf = Object.getPrototypeOf;
const getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor;
const hasOwn = Object.hasOwn;
const isArray = Array.isArray;
const is = Object.is;
const stringify = JSON.stringify;
const objectPrototype = Object.prototype;
const arrayPrototype = Array.prototype;

function describe(value) {
  if (typeof value === 'number') return is(value, -0) ? '-0' : `${value}`;
  if (value === null || typeof value !== 'object') return stringify(value);
  const array = isArray(value);
  const prototype = getPrototypeOf(value);
  let out = array ? '[' : '{';
  if (prototype !== (array ? arrayPrototype : objectPrototype)) out += '<foreign prototype>';
  if (array) out += `#${value.length}`;
  const keys = ownKeys(value);
  for (let i = 0; i < keys.length; i++) {
    const key = keys[i];
    if (array && key === 'length') continue;
    const d = getOwnPropertyDescriptor(value, key);
    out += ` ${typeof key === 'symbol' ? '<symbol>' : stringify(key)}`;
    if (hasOwn(d, 'get') || hasOwn(d, 'set')) {
      out += ':<accessor>';
      continue;
    }
    if (!d.writable || !d.enumerable || !d.configurable) out += '<attributes>';
    out += `:${describe(d.value)}`;
  }
  return `${out}${array ? ']' : '}'}`;
}

module.exports = { shape: describe };
