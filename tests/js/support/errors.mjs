// A table of calls that must throw: [call, message (text, or a pattern), code (when the table names one)].
// Every thrown error must carry a status `code`.
import assert from 'node:assert/strict';

export function expectThrows(cases) {
  for (const [call, message, code] of cases) {
    assert.throws(call, (e) => {
      if (typeof message === 'string') assert.equal(e.message, message);
      else assert.match(e.message, message);
      assert.equal(typeof e.code, 'string');
      if (code) assert.equal(e.code, code);
      return true;
    });
  }
}
