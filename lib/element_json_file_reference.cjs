// ElementJsonFileReference: one named entry of an element JSON file. Files hold hundreds of thousands of
// entries, so an entry is a plain JavaScript object of this class (two private fields: the result of its
// findAll call, shared by every entry of that call, and the entry's row in it) rather than a wrapped
// native object. One native call per findAll packs every entry of the file: the element type and name
// tokens back to back in one string, the value tokens in another (a string cut from a string keeps all
// of it alive, and callers keep names far more often than values), and a row of numbers per entry (see
// PackedField in packed_entries.h) that locates its tokens there and holds its positions. The values
// come as the bytes read, in the buffer of the numbers, and are decoded once, when the first value of
// the call is asked for (most callers never ask). Texts are cut from the shared strings when asked for; the stripped
// name of the entry last asked about is kept, so that getNameText and both reference forms of one entry
// share one string (a caller that keeps all three keeps one name, not three).
//
// Written as sloppy-mode functions on purpose: the constructor, findAll and every method keep the shape
// the module's native functions have (own `arguments`, `caller` and `prototype`, constructible), and the
// failures are the ones the native class gave. What the class needs from the built-ins is taken when
// this file loads, so callers who replace them later cannot change what it does.

// Row layout of the packed numbers; the same order as PackedField.
const TYPE_BEGIN = 0;
const TYPE_END = 1;
const NAME_BEGIN = 2;
const NAME_END = 3;
const VALUE_BEGIN = 4;
const VALUE_END = 5;
const QUOTES = 6;
const NAME_START = 7;
const NAME_STOP = 8;
const VALUE_START = 9;
const VALUE_STOP = 10;
const FIELDS = 11;
// The longest list of entries made at its length at once.
const PRESIZED = 65536;
// Bits of QUOTES: quotation marks that stripping removes.
const TYPE_OPEN = 1;
const TYPE_CLOSE = 2;
const NAME_OPEN = 4;
const NAME_CLOSE = 8;
const VALUE_OPEN = 16;
const VALUE_CLOSE = 32;

const ArrayConstructor = Array;
const ErrorConstructor = Error;
const TypeErrorConstructor = TypeError;
const defineProperty = Object.defineProperty;
const call = Function.prototype.call;
const slice = call.bind(String.prototype.slice);
const utf8 = new (require('node:util').TextDecoder)('utf-8', { ignoreBOM: true });
/** The text of UTF-8 bytes (a Uint8Array). */
const decodeBytes = call.bind(utf8.decode, utf8);

const RECEIVER_MESSAGE = 'Failed to unwrap exclusive reference of `ElementJsonFileReference` type from napi value';
const CONSTRUCTOR_MESSAGE = 'Class contains no `constructor`, can not new it!';

function receiverError() {
  const error = new ErrorConstructor(RECEIVER_MESSAGE);
  error.code = 'InvalidArg';
  return error;
}

/**
 * What one findAll call found; shared by the entries it made. The fields are declared, so they are own
 * properties before the constructor stores into them: setters on Object.prototype never run.
 */
class Found {
  file;
  names;
  // The value tokens: their UTF-8 bytes until the first is asked for, then their text (see valuesOf).
  values;
  fields;
  // The entries of one group share their element type text: the texts made from it are kept for the
  // group last asked about (typeBegin is where its text begins in `names`).
  typeBegin = -1;
  fullType = '';
  type = '';
  etsPrefix = '';
  jsonPrefix = '';
  // The stripped name of the entry last asked about (row), shared by getNameText and both forms.
  nameRow = -1;
  name = '';
  constructor(file, names, values, fields) {
    this.file = file;
    this.names = names;
    this.values = values;
    this.fields = fields;
  }
}

/** The value tokens of `f` as text, decoded on the first call. */
function valuesOf(f) {
  const values = f.values;
  return typeof values === 'string' ? values : (f.values = decodeBytes(values));
}

/** `f` with the element type texts of the entry at `row` in place. */
function withType(f, row) {
  const fields = f.fields;
  const begin = fields[row + TYPE_BEGIN];
  if (f.typeBegin !== begin) {
    const end = fields[row + TYPE_END];
    const quotes = fields[row + QUOTES];
    f.fullType = slice(f.names, begin, end);
    f.type = slice(f.names, begin + ((quotes & TYPE_OPEN) !== 0 ? 1 : 0), end - ((quotes & TYPE_CLOSE) !== 0 ? 1 : 0));
    f.etsPrefix = 'app.' + f.type + '.';
    f.jsonPrefix = '$' + f.type + ':';
    f.typeBegin = begin;
  }
  return f;
}

let foundOf;
// The row of the receiver that found() was given last: methods read it right after that call.
let row = 0;

class Entry {
  #found;
  #row;
  constructor(found, row) {
    this.#found = found;
    this.#row = row;
  }
  static {
    // The shared result of a receiver that is an entry (its row then in `row`), otherwise undefined.
    foundOf = (receiver) => {
      if (typeof receiver !== 'object' || receiver === null || !(#found in receiver)) return undefined;
      row = receiver.#row;
      return receiver.#found;
    };
  }
}

/**
 * The receiver's shared result, after the checks the native methods made: a method called with new
 * fails to find its native object; any receiver that is not an entry fails the engine's receiver check.
 * The receiver's row is in `row` until the next call.
 */
function found(receiver, target) {
  if (target !== undefined) throw receiverError();
  const result = foundOf(receiver);
  if (result === undefined) throw new TypeErrorConstructor('Illegal invocation');
  return result;
}

/** A token of the entry at `row` cut from `texts` (the names or the values), without the marks `open`, `close`. */
function text(texts, fields, row, begin, end, open, close) {
  const quotes = fields[row + QUOTES];
  return slice(texts, fields[row + begin] + ((quotes & open) !== 0 ? 1 : 0), fields[row + end] - ((quotes & close) !== 0 ? 1 : 0));
}

function nameOf(f, row) {
  if (f.nameRow !== row) {
    f.name = text(f.names, f.fields, row, NAME_BEGIN, NAME_END, NAME_OPEN, NAME_CLOSE);
    f.nameRow = row;
  }
  return f.name;
}

function ElementJsonFileReference() {
  throw new ErrorConstructor(CONSTRUCTOR_MESSAGE);
}

const methods = {
  getElementJsonFile: function getElementJsonFile() {
    return found(this, new.target).file;
  },
  getElementType: function getElementType() {
    return withType(found(this, new.target), row).type;
  },
  getFullElementType: function getFullElementType() {
    return withType(found(this, new.target), row).fullType;
  },
  getNameEnd: function getNameEnd() {
    return found(this, new.target).fields[row + NAME_STOP];
  },
  getNameFullText: function getNameFullText() {
    const f = found(this, new.target);
    return text(f.names, f.fields, row, NAME_BEGIN, NAME_END, 0, 0);
  },
  getNameStart: function getNameStart() {
    return found(this, new.target).fields[row + NAME_START];
  },
  getNameText: function getNameText() {
    return nameOf(found(this, new.target), row);
  },
  getValueEnd: function getValueEnd() {
    return found(this, new.target).fields[row + VALUE_STOP];
  },
  getValueFullText: function getValueFullText() {
    const f = found(this, new.target);
    return text(valuesOf(f), f.fields, row, VALUE_BEGIN, VALUE_END, 0, 0);
  },
  getValueStart: function getValueStart() {
    return found(this, new.target).fields[row + VALUE_START];
  },
  getValueText: function getValueText() {
    const f = found(this, new.target);
    return text(valuesOf(f), f.fields, row, VALUE_BEGIN, VALUE_END, VALUE_OPEN, VALUE_CLOSE);
  },
  toEtsFormat: function toEtsFormat() {
    const f = withType(found(this, new.target), row);
    return f.etsPrefix + nameOf(f, row);
  },
  toJsonFormat: function toJsonFormat() {
    const f = withType(found(this, new.target), row);
    return f.jsonPrefix + nameOf(f, row);
  },
};

/** The entries of one packed result of `file`. */
function unpack(file, packed) {
  const count = packed.count;
  if (count === 0) return [];
  // Made at its length (the engine would otherwise grow it several times), but not beyond what it
  // keeps as a plain list at once.
  const list = count <= PRESIZED ? new ArrayConstructor(count) : [];
  const shared = new Found(file, packed.names, packed.values, packed.fields);
  for (let i = 0; i < count; i++) list[i] = new Entry(shared, i * FIELDS);
  return list;
}

/**
 * Makes the class over `entries`, the native function that packs the entries of an element file (and
 * that fails, with the module's messages, for anything that is not an ElementJsonFile of the module),
 * and `entriesAsync(file, unpack)`, its twin: a promise of what `unpack(file, packed)` returns (rejected
 * for the same arguments, with the same errors).
 */
function makeClass(entries, entriesAsync) {
  if ('findAll' in ElementJsonFileReference) throw new ErrorConstructor('ElementJsonFileReference is made once');
  // The entries' prototype is the class's: the members in their order, then the constructor.
  const prototype = Entry.prototype;
  delete prototype.constructor;
  for (const name of Object.keys(methods)) {
    defineProperty(prototype, name, { value: methods[name], writable: true, enumerable: true, configurable: true });
  }
  defineProperty(prototype, 'constructor', { value: ElementJsonFileReference, writable: true, enumerable: false, configurable: true });
  ElementJsonFileReference.prototype = prototype;

  const findAll = (0, function () {
    return unpack(arguments[0], entries(arguments[0]));
  });
  defineProperty(ElementJsonFileReference, 'findAll', { value: findAll, writable: false, enumerable: false, configurable: false });
  if (typeof entriesAsync === 'function') {
    const findAllAsync = (0, function () {
      return entriesAsync(arguments[0], unpack);
    });
    defineProperty(ElementJsonFileReference, 'findAllAsync', {
      value: findAllAsync,
      writable: false,
      enumerable: false,
      configurable: false,
    });
  }
  return ElementJsonFileReference;
}

/**
 * The entries of one packed result as plain objects, for package-internal callers that search a text
 * rather than a file (see lib/internal.cjs): texts as the getters give them, positions in code points.
 * The entries of one group share their element type strings.
 */
function plainEntries(packed) {
  const { count, names, fields } = packed;
  const values = decodeBytes(packed.values);
  const list = [];
  let typeBegin = -1;
  let fullType = '';
  let type = '';
  for (let i = 0; i < count; i++) {
    const row = i * FIELDS;
    if (fields[row + TYPE_BEGIN] !== typeBegin) {
      typeBegin = fields[row + TYPE_BEGIN];
      fullType = slice(names, typeBegin, fields[row + TYPE_END]);
      type = text(names, fields, row, TYPE_BEGIN, TYPE_END, TYPE_OPEN, TYPE_CLOSE);
    }
    list[i] = {
      type,
      fullType,
      name: text(names, fields, row, NAME_BEGIN, NAME_END, NAME_OPEN, NAME_CLOSE),
      nameFullText: slice(names, fields[row + NAME_BEGIN], fields[row + NAME_END]),
      value: text(values, fields, row, VALUE_BEGIN, VALUE_END, VALUE_OPEN, VALUE_CLOSE),
      valueFullText: slice(values, fields[row + VALUE_BEGIN], fields[row + VALUE_END]),
      nameStart: fields[row + NAME_START],
      nameEnd: fields[row + NAME_STOP],
      valueStart: fields[row + VALUE_START],
      valueEnd: fields[row + VALUE_STOP],
    };
  }
  return list;
}

let entriesOfText;

/**
 * Makes entriesOfText(text) over `textEntries`, the native function that packs the entries of a text
 * (and that fails, with the module's message, for anything that is not a string). Without it (an older
 * native build) entriesOfText stays undefined.
 */
function makeTextSearch(textEntries) {
  if (entriesOfText !== undefined) throw new ErrorConstructor('entriesOfText is made once');
  if (typeof textEntries !== 'function') return;
  entriesOfText = function entriesOfText(text) {
    return plainEntries(textEntries(text));
  };
}

module.exports = { makeClass, makeTextSearch, textSearch: () => entriesOfText };
