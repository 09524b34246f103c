// Every entry of a very large element file, strict and after a syntax error at its end.
'use strict';
const { input, emit, run } = require('./runtime.cjs');
const elementChain = require('./element_chain.cjs');

run(async () => {
  const { t, elementFile } = elementChain(input.ws);
  const file = elementFile('big.json');
  const pick = (refs) => ({
    count: refs.length,
    first: [refs[0].toJsonFormat(), refs[0].getNameStart(), refs[0].getNameEnd(), refs[0].getValueStart(), refs[0].getValueEnd()],
    lastBig: [refs[input.lastBig].toEtsFormat(), refs[input.lastBig].getNameStart(), refs[input.lastBig].getNameEnd()],
    last: [refs.at(-1).toJsonFormat(), refs.at(-1).getNameStart(), refs.at(-1).getNameEnd(),
           refs.at(-1).getValueStart(), refs.at(-1).getValueEnd(), refs.at(-1).getValueText()],
    valueLength: refs[0].getValueText().length,
  });
  const strict = pick(t.ElementJsonFileReference.findAll(file));
  // The same text with a syntax error at its end: the entries come from the error-tolerant parse.
  require('node:fs').appendFileSync(file.getUri().fsPath, ' ,');
  t.ElementJsonFile.reload(file);
  const tolerant = pick(t.ElementJsonFileReference.findAll(file));
  let parseError = null;
  try { file.parse(); } catch (error) { parseError = typeof error.code; }
  emit({ strict, tolerant, parseError, contentLength: file.getContent().length });
});
