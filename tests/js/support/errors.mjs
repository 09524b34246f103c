// A table of calls that must throw, one row a call: [call, message, code].
//   message: the exact text, a RegExp the text must match (startingWith(text) for a prefix), or null
//            when only the code matters;
//   code:    the status name the error must carry; left out when any status will do.
// Every thrown error must carry a status `code`.
import assert from 'node:assert/strict';

export function expectThrows(cases) {
  for (const [call, message, code] of cases) {
    assert.throws(call, (e) => {
      if (typeof message === 'string') assert.equal(e.message, message, `${call}`);
      else if (message instanceof RegExp) assert.match(e.message, message, `${call}`);
      assert.equal(typeof e.code, 'string', `${call}`);
      if (code) assert.equal(e.code, code, `${call}`);
      return true;
    }, `${call}`);
  }
}

/** A pattern for messages that begin with `text`. */
export function startingWith(text) {
  return new RegExp('^' + text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
}
