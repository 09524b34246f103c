// ElementJsonFileReference: the named entries of an element file, with their element type, name and
// value tokens as written, code-point positions, and the two reference forms.
import test from 'node:test';
import assert from 'node:assert/strict';
import tessaly from './support/load.mjs';
import { elementWorkspace } from './support/resource_tree.mjs';
import { runChild, startWorker } from './support/child.mjs';
import { expectThrows } from './support/errors.mjs';

const { ElementJsonFile, ElementJsonFileReference } = tessaly;

/** Every field of a reference, as the getters give them. */
function read(ref) {
  return {
    type: ref.getFullElementType(),
    name: ref.getNameFullText(),
    value: ref.getValueFullText(),
    nameStart: ref.getNameStart(),
    nameEnd: ref.getNameEnd(),
    valueStart: ref.getValueStart(),
    valueEnd: ref.getValueEnd(),
    elementType: ref.getElementType(),
    nameText: ref.getNameText(),
    valueText: ref.getValueText(),
    ets: ref.toEtsFormat(),
    json: ref.toJsonFormat(),
  };
}

const strip = (token) => {
  const open = token.startsWith('"') ? token.slice(1) : token;
  return open.endsWith('"') ? open.slice(0, -1) : open;
};

/**
 * What must hold for every reference of `text`: the positions, counted in code points, cover exactly
 * the tokens as written, and the stripped texts and both reference forms follow from the tokens.
 */
function checkConsistent(text, fields) {
  const points = [...text];
  assert.equal(points.slice(fields.nameStart, fields.nameEnd).join(''), fields.name, 'name span');
  assert.equal(points.slice(fields.valueStart, fields.valueEnd).join(''), fields.value, 'value span');
  assert.ok(fields.nameStart < fields.nameEnd && fields.valueStart < fields.valueEnd);
  assert.equal(fields.elementType, strip(fields.type));
  assert.equal(fields.nameText, strip(fields.name));
  assert.equal(fields.valueText, strip(fields.value));
  assert.equal(fields.ets, `app.${fields.elementType}.${fields.nameText}`);
  assert.equal(fields.json, `$${fields.elementType}:${fields.nameText}`);
}

function fileWith(ws, text, name = 'f.json') {
  return ElementJsonFile.create(ws.elementDirectory, ws.tree.write(`${ws.elementRel}/${name}`, text));
}

test('the 33-character example and its two- and four-byte variants', (t) => {
  const ws = elementWorkspace(t);
  const cases = [
    ['s', 14],
    ['é', 15],
    ['😀', 17],
  ];
  for (const [key, nameByte] of cases) {
    const text = `{"${key}":[{"name":"ab","value":"c"}]}`;
    assert.equal([...text].length, 33);
    assert.equal(Buffer.byteLength(text.slice(0, text.indexOf('"ab"'))), nameByte);
    const refs = ElementJsonFileReference.findAll(fileWith(ws, text));
    assert.equal(refs.length, 1, key);
    const fields = read(refs[0]);
    assert.deepEqual(fields, {
      type: `"${key}"`, name: '"ab"', value: '"c"',
      nameStart: 14, nameEnd: 18, valueStart: 27, valueEnd: 30,
      elementType: key, nameText: 'ab', valueText: 'c',
      ets: `app.${key}.ab`, json: `$${key}:ab`,
    }, key);
    checkConsistent(text, fields);
  }
  // Outside the BMP a JavaScript index counts the character twice; positions count it once.
  const astral = '{"😀":[{"name":"ab","value":"c"}]}';
  assert.equal(astral.indexOf('"ab"'), 15);
});

test('entries the layout recognises, and those it leaves out', (t) => {
  const ws = elementWorkspace(t);
  const e = (type, name, value) => [type, name, value];
  const cases = [
    ['plain', '{"string":[{"name":"k","value":"v"}]}', [e('"string"', '"k"', '"v"')]],
    ['spaces and lines', '{ "s" :\r\n [ { "name" : "a" ,\n\t"value" : "b" } ] }', [e('"s"', '"a"', '"b"')]],
    ['value first, extra members', '{"s":[{"value":"v","id":1,"name":"n","x":"y"}]}', [e('"s"', '"n"', '"v"')]],
    ['document order over groups and top-level objects',
      '{"s":[{"name":"a","value":"1"},{"name":"b","value":"2"}],"t":[{"name":"c","value":"3"}]}\n{"u":[{"name":"d","value":"4"}]}',
      [e('"s"', '"a"', '"1"'), e('"s"', '"b"', '"2"'), e('"t"', '"c"', '"3"'), e('"u"', '"d"', '"4"')]],
    ['non-object elements skipped', '{"s":["x",1,null,[{"name":"a","value":"b"}],{"name":"c","value":"d"}]}', [e('"s"', '"c"', '"d"')]],
    ['second name wins', '{"s":[{"name":"a","name":"b","value":"v"}]}', [e('"s"', '"b"', '"v"')]],
    ['second value wins', '{"s":[{"name":"a","value":"1","value":"2"}]}', [e('"s"', '"a"', '"2"')]],
    ['escapes in values kept as written', String.raw`{"s":[{"name":"a\"b","value":"c\\d\n\u00e9\/"}]}`,
      [e('"s"', String.raw`"a\"b"`, String.raw`"c\\d\n\u00e9\/"`)]],
    ['escapes in the element type kept as written', String.raw`{"\u0073":[{"name":"a","value":"b"}]}`,
      [e(String.raw`"\u0073"`, '"a"', '"b"')]],
    ['empty strings', '{"":[{"name":"","value":""}]}', [e('""', '""', '""')]],
    ['comments between tokens', '{"s":[{"name":/* c */"a", // line\n"value":"b"}]}', [e('"s"', '"a"', '"b"')]],
    ['non-ASCII all around', '{"字符":[{"name":"é😀","value":"𝄞 ü"},{"name":"b","value":"c"}]}',
      [e('"字符"', '"é😀"', '"𝄞 ü"'), e('"字符"', '"b"', '"c"')]],
    ['reference forms are not escaped', '{"a.b":[{"name":"c:d","value":"v"}]}', [e('"a.b"', '"c:d"', '"v"')]],
    // Left out.
    ['empty text', '', []],
    ['escaped letter in the name key', String.raw`{"s":[{"n\u0061me":"a","value":"b"}]}`, []],
    ['escaped letter in the value key', String.raw`{"s":[{"name":"a","valu\u0065":"b"}]}`, []],
    ['other keys', '{"s":[{"Name":"a","value":"b"},{" name":"a","value":"b"},{"name ":"a","value":"b"}]}', []],
    ['values that are not strings',
      '{"s":[{"name":"a","value":1},{"name":"a","value":true},{"name":"a","value":null},{"name":"a","value":["b"]},{"name":"a","value":{"v":"b"}},{"name":2,"value":"b"}]}', []],
    ['a name without a value', '{"s":[{"name":"a"},{"value":"b"}]}', []],
    ['a later non-string member does not undo an earlier one', '{"s":[{"name":"a","value":"b","value":1}]}', [e('"s"', '"a"', '"b"')]],
    ['a top-level array', '[{"s":[{"name":"a","value":"b"}]}]', []],
    ['groups that are objects', '{"s":{"name":"a","value":"b"},"t":{"x":[{"name":"a","value":"b"}]}}', []],
    ['a group that is a string', '{"s":"[{\\"name\\":\\"a\\",\\"value\\":\\"b\\"}]"}', []],
    ['top-level scalars', '"s" 1 null', []],
    // Syntax errors: what the parse can still make out.
    ['a broken later entry', '{"s":[{"name":"ab","value":"c"},{"name":"d" "value":"e"}]', [e('"s"', '"ab"', '"c"')]],
    ['a trailing comma', '{"s":[{"name":"a","value":"b",}]}', [e('"s"', '"a"', '"b"')]],
    ['a missing colon', '{"s" [{"name":"a","value":"b"}]}', []],
    ['text cut short', '{"s":[{"name":"a","value":"b"},{"name":"c","value":"d"', []],
  ];
  for (const [label, text, expected] of cases) {
    const refs = ElementJsonFileReference.findAll(fileWith(ws, text));
    const fields = refs.map(read);
    assert.deepEqual(fields.map((f) => [f.type, f.name, f.value]), expected, label);
    for (const f of fields) checkConsistent(text, f);
  }
});

test('a name token without its closing quotation mark loses only the opening one', (t) => {
  const ws = elementWorkspace(t);
  // The line feed ends the string's content; the parser supplies the missing quotation mark.
  const text = '{"s":[{"value":"c","name":"ab\n}]}';
  const [ref, ...rest] = ElementJsonFileReference.findAll(fileWith(ws, text));
  assert.equal(rest.length, 0);
  const fields = read(ref);
  assert.equal(fields.name, '"ab');
  assert.equal(fields.nameText, 'ab');
  assert.deepEqual([fields.nameStart, fields.nameEnd, fields.valueStart, fields.valueEnd], [26, 29, 15, 18]);
  assert.equal(fields.ets, 'app.s.ab');
  checkConsistent(text, fields);
});

test('positions beyond 16 bits and after many multi-byte characters', (t) => {
  const ws = elementWorkspace(t);
  const filler = 'ü😀'.repeat(40000);  // 80,000 code points, 240,000 bytes
  const text = `{"s":[{"name":"a","value":"${filler}"},{"name":"b","value":"c"}]}`;
  const refs = ElementJsonFileReference.findAll(fileWith(ws, text)).map(read);
  assert.equal(refs.length, 2);
  assert.equal(refs[0].valueEnd - refs[0].valueStart, 80002);
  assert.equal(refs[1].nameStart, 26 + 80002 + 10);
  for (const f of refs) checkConsistent(text, f);
});

test('reads in any order, across entries, groups and files, give each entry its own texts', (t) => {
  const ws = elementWorkspace(t);
  const texts = [
    '{"s":[{"name":"same","value":"1"},{"name":"same","value":"2"},{"name":"other","value":"é"}],' +
      '"t":[{"name":"same","value":"3"}],"s":[{"name":"x","value":"4"}]}',
    '{"s":[{"name":"same","value":"5"}],"字":[{"name":"ü","value":"6"}]}',
  ];
  const lists = texts.map((text, i) => ElementJsonFileReference.findAll(fileWith(ws, text, `o${i}.json`)));
  const expected = lists.flatMap((refs, i) => refs.map((ref) => {
    const fields = read(ref);
    checkConsistent(texts[i], fields);
    return fields;
  }));
  const refs = lists.flat();
  const getters = ['getFullElementType', 'getNameFullText', 'getValueFullText', 'getNameStart', 'getNameEnd',
    'getValueStart', 'getValueEnd', 'getElementType', 'getNameText', 'getValueText', 'toEtsFormat', 'toJsonFormat'];
  const fieldOf = Object.fromEntries(getters.map((getter, k) => [getter, Object.keys(expected[0])[k]]));
  // One getter at a time, on entries taken in an order that jumps between entries, groups and files.
  for (let step = 0; step < 7; step++) {
    for (const [k, getter] of getters.entries()) {
      for (let j = 0; j < refs.length; j++) {
        const i = (j * (step + 2) + k) % refs.length;
        assert.equal(refs[i][getter](), expected[i][fieldOf[getter]], `${getter} of entry ${i}`);
      }
    }
  }
});

test('a file of 150,000 entries: every entry, its texts and positions, at the start, the middle and the end', (t) => {
  // The numbers of so many entries take several megabytes, handed over without a copy.
  const ws = elementWorkspace(t);
  const count = 150_000;
  const parts = [];
  for (let i = 0; i < count; i++) parts.push(`{"name":"n${i}","value":"${i % 7 === 0 ? 'é😀' : 'v'}${i}"}`);
  const text = `{"string":[${parts.join(',')}]}`;
  const refs = ElementJsonFileReference.findAll(fileWith(ws, text, 'large.json'));
  assert.equal(refs.length, count);
  const points = [...text];
  for (const i of [0, 1, 7, count >> 1, count - 2, count - 1]) {
    const fields = read(refs[i]);
    assert.equal(fields.nameText, `n${i}`);
    assert.equal(fields.valueText, `${i % 7 === 0 ? 'é😀' : 'v'}${i}`);
    assert.equal(points.slice(fields.nameStart, fields.nameEnd).join(''), fields.name);
    checkConsistent(text, fields);
  }
});

test('values are the texts written, whatever a caller later does to Buffer and TextDecoder', (t) => {
  const ws = elementWorkspace(t);
  const text = '{"s":[{"name":"a","value":"\uFEFFbom first"},{"name":"b","value":"ascii"},' +
    '{"name":"ü","value":"😀 Grüße \\u00e9"},{"name":"c","value":"中"}]}';
  const file = fileWith(ws, text);
  const saved = [Buffer.from, TextDecoder.prototype.decode];
  const broken = () => {
    throw new Error('a built-in the caller replaced');
  };
  Buffer.from = broken;
  TextDecoder.prototype.decode = broken;
  try {
    const refs = ElementJsonFileReference.findAll(file);
    assert.deepEqual(refs.map((ref) => ref.getValueText()), ['\uFEFFbom first', 'ascii', '😀 Grüße \\u00e9', '中']);
    for (const ref of refs) checkConsistent(text, read(ref));
  } finally {
    [Buffer.from, TextDecoder.prototype.decode] = saved;
  }
});

test('references are snapshots: reload changes what a new findAll reports, not the old ones', (t) => {
  const ws = elementWorkspace(t);
  const path = ws.tree.write(`${ws.elementRel}/r.json`, '{"s":[{"name":"ab","value":"c"}]}');
  const file = ElementJsonFile.create(ws.elementDirectory, path);
  const [old] = ElementJsonFileReference.findAll(file);
  assert.equal(old.getElementJsonFile(), file);
  const before = read(old);

  // Written on disk but not reloaded: still the old text.
  ws.tree.write(`${ws.elementRel}/r.json`, '{\n  "color": [\n    {"name": "primary", "value": "#fff"}\n  ]\n}');
  assert.deepEqual(ElementJsonFileReference.findAll(file).map(read), [before]);
  ElementJsonFile.reload(file);
  const [fresh] = ElementJsonFileReference.findAll(file);
  assert.deepEqual(read(fresh), {
    type: '"color"', name: '"primary"', value: '"#fff"',
    nameStart: 28, nameEnd: 37, valueStart: 48, valueEnd: 54,
    elementType: 'color', nameText: 'primary', valueText: '#fff',
    ets: 'app.color.primary', json: '$color:primary',
  });
  assert.deepEqual(read(old), before);
  assert.equal(fresh.getElementJsonFile(), file);
  assert.notEqual(fresh, old);

  // A deleted file reloads to empty content, which holds no entries.
  ws.tree.remove(`${ws.elementRel}/r.json`);
  ElementJsonFile.reload(file);
  assert.deepEqual(ElementJsonFileReference.findAll(file), []);
  assert.deepEqual(read(old), before);
  // Files that could not be read as UTF-8 have empty content too.
  assert.deepEqual(ElementJsonFileReference.findAll(fileWith(ws, Buffer.from('{"s":[{"name":"\xe9","value":"b"}]}', 'latin1'))), []);
});

test('bad arguments: held element file', (t) => {
  const ws = elementWorkspace(t);
  const message = 'Unwrap value [tessaly::files::element_json_file::ElementJsonFile] from class Reference failed';
  expectThrows([
    [() => ElementJsonFileReference.findAll({}), message],
    [() => ElementJsonFileReference.findAll(), message],
    [() => ElementJsonFileReference.findAll('{"s":[]}'), message],
    [() => ElementJsonFileReference.findAll(ws.elementDirectory), message, 'InvalidArg'],
  ]);
  // The second argument is not used.
  const file = fileWith(ws, '{"s":[{"name":"a","value":"b"}]}');
  assert.equal(ElementJsonFileReference.findAll(file, {}).length, 1);
});

test('a reference keeps its whole chain alive, and the chain is freed after the last reference', (t) => {
  const ws = elementWorkspace(t);
  ws.tree.write(`${ws.elementRel}/a.json`, '{"s":[{"name":"ab","value":"c"}]}');
  const { value: result } = runChild('reference_chain_collected.cjs', { flags: ['--expose-gc'], env: { TESSALY_ROOT: ws.tree.root } });
  assert.deepEqual(result.chain, [
    '{"s":[{"name":"ab","value":"c"}]}', 'base/element', 'base', 'resources', 'default', 'entry', 'app', true,
  ]);
  assert.deepEqual(result.whileHeld, []);
  assert.deepEqual(result.collected, [
    'file', 'elementDirectory', 'resourceDirectory', 'resource', 'product', 'module', 'project', 'detector',
  ]);
});

test('worker threads that exit while holding references tear their chains down cleanly', async (t) => {
  const ws = elementWorkspace(t);
  ws.tree.write(`${ws.elementRel}/a.json`, '{"s":[{"name":"ab","value":"c"},{"name":"d","value":"e"}]}');
  // Finalizers run in environment teardown order there, parents possibly before their children.
  const outcomes = await Promise.all(Array.from({ length: 4 }, () => new Promise((resolve, reject) => {
    const worker = startWorker('worker_reference_holders.cjs', { workerData: { root: ws.tree.root } });
    let message;
    worker.once('message', (m) => { message = m; });
    worker.once('error', reject);
    worker.once('exit', (code) => resolve({ code, message }));
  })));
  for (const outcome of outcomes) assert.deepEqual(outcome, { code: 0, message: ['$s:ab', '$s:d', 1000] });
});
