'use strict';
// What the package's own parts (the language server, the checks) use besides its public classes. No
// package export reaches this file. It goes through lib/index.cjs, so the native module is the one the
// package loaded, loaded once.
//
// entriesOfText(text): the entries of `text`, the content of an element file that is held apart from
// any file (an editor's unsaved text), exactly as ElementJsonFileReference.findAll gives them for a file
// of that content, as plain objects
//   { type, fullType, name, nameFullText, value, valueFullText, nameStart, nameEnd, valueStart, valueEnd }
// (type, name and value without their quotation marks as getElementType, getNameText and getValueText
// give them; fullType, nameFullText and valueFullText as written; positions in code points). Throws the
// module's text-conversion error (code StringExpected) for anything that is not a string. Undefined when
// the loaded native module is an older build without the text search (TESSALY_NATIVE_PATH).
require('./index.cjs');
const { textSearch } = require('./element_json_file_reference.cjs');

module.exports = { entriesOfText: textSearch() };
