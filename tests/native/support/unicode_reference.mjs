// Prints Node.js's own Unicode answers for every code point, for the native tests to hold the module's
// tables against. First line: process.versions.unicode. Then, by the section named on the command line:
//   case         "cp;lower;upper" for every code point whose toLowerCase or toUpperCase changes it
//   alphabetic   "first last" ranges of \p{Alphabetic}
//   json5        "first last class" ranges: 1 Zs, 2 letters and Nl, 3 Mn Mc Nd Pc
//   nfc          "template T;prefix;suffix" for each template T, then "T cp;result" for every template and
//                code point whose NFC changes the text prefix + cp + suffix
// Code points are hexadecimal; a text is its code points separated by spaces. Surrogates are left out.
const section = process.argv[2];
const out = [process.versions.unicode];
const hex = (text) => [...text].map((c) => c.codePointAt(0).toString(16)).join(' ');
const isSurrogate = (cp) => cp >= 0xd800 && cp <= 0xdfff;

function ranges(classify) {
  let start = -1;
  let current = 0;
  for (let cp = 0; cp <= 0x110000; cp++) {
    const value = cp === 0x110000 || isSurrogate(cp) ? 0 : classify(String.fromCodePoint(cp));
    if (value !== current) {
      if (current !== 0) out.push(`${start.toString(16)} ${(cp - 1).toString(16)} ${current}`);
      start = cp;
      current = value;
    }
  }
}

// Each template puts the code point between a fixed prefix and suffix.
const NFC_TEMPLATES = [
  ['', ''],
  ['a', ''],
  ['', '\u0301'],
  ['\u1100', ''],
  ['', '\u11a8'],
  ['', '\u0334\u0301'],
];

if (section === 'case') {
  for (let cp = 0; cp <= 0x10ffff; cp++) {
    if (isSurrogate(cp)) continue;
    const c = String.fromCodePoint(cp);
    const lower = c.toLowerCase();
    const upper = c.toUpperCase();
    if (lower !== c || upper !== c) out.push(`${cp.toString(16)};${hex(lower)};${hex(upper)}`);
  }
} else if (section === 'alphabetic') {
  ranges((c) => (/\p{Alphabetic}/u.test(c) ? 1 : 0));
} else if (section === 'json5') {
  ranges((c) => (/\p{Zs}/u.test(c) ? 1 : /[\p{L}\p{Nl}]/u.test(c) ? 2 : /[\p{Mn}\p{Mc}\p{Nd}\p{Pc}]/u.test(c) ? 3 : 0));
} else if (section === 'nfc') {
  NFC_TEMPLATES.forEach(([prefix, suffix], t) => out.push(`template ${t};${hex(prefix)};${hex(suffix)}`));
  NFC_TEMPLATES.forEach(([prefix, suffix], t) => {
    for (let cp = 0; cp <= 0x10ffff; cp++) {
      if (isSurrogate(cp)) continue;
      const text = prefix + String.fromCodePoint(cp) + suffix;
      const nfc = text.normalize('NFC');
      if (nfc !== text) out.push(`${t} ${cp.toString(16)};${hex(nfc)}`);
    }
  });
} else {
  console.error(`unicode_reference: unknown section ${section}`);
  process.exit(2);
}
process.stdout.write(out.join('\n') + '\n');
