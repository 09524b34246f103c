// The builder of JSON values (lib/json_value_builder.cjs) against the table of packed descriptions that
// the native packer's test reads too (tests/data/json_description/cases.json): every description gives
// its value back, members in key order and "__proto__" as an own data property.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { buildJsonValue } = require('../../lib/json_value_builder.cjs');
const { shape } = require('./support/json_shape.cjs');

const cases = JSON.parse(fs.readFileSync(new URL('../data/json_description/cases.json', import.meta.url), 'utf8'));

/** `value` with the members of every object in key order, as the native side sets them. */
function inKeyOrder(value) {
  if (Array.isArray(value)) return value.map(inKeyOrder);
  if (value === null || typeof value !== 'object') return value;
  const ordered = {};
  for (const key of Object.keys(value).sort()) {
    Object.defineProperty(ordered, key, { value: inKeyOrder(value[key]), writable: true, enumerable: true, configurable: true });
  }
  return ordered;
}

for (const { name, steps } of cases) {
  test(`the builder makes the value of each description: ${name}`, () => {
    for (const [i, step] of steps.entries()) {
      const built = buildJsonValue(new Uint32Array(step.ops), new Float64Array(step.numbers), ...step.texts);
      assert.equal(shape(built), shape(inKeyOrder(step.value)), `step ${i + 1}`);
    }
  });
}

test('a "__proto__" member that cannot be defined ends the conversion with undefined', () => {
  const locked = { configurable: true, set() { Object.preventExtensions(this); } };
  Object.defineProperty(Object.prototype, 'a', locked);
  try {
    // An object of two members, "a" (key 0) and then "__proto__": the inherited setter of "a" makes the
    // object non-extensible, so "__proto__" cannot be defined after it.
    const ops = new Uint32Array([0, 1, 1, 7 | (2 << 3), 0, 3 | (1 << 3), 0xffffffff, 3 | (2 << 3)]);
    assert.equal(buildJsonValue(ops, new Float64Array(0), 'a'), undefined);
  } finally {
    delete Object.prototype.a;
  }
});
