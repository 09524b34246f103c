// The test's input to a child program (TESSALY_CHILD_INPUT, JSON), for the programs that build fixtures
// and never load the module; the others take it from ./runtime.cjs.
'use strict';

module.exports = JSON.parse(process.env.TESSALY_CHILD_INPUT ?? '{}');
