// Writes the Unicode character tables of src/utils/unicode/ from the Unicode 17.0.0 data files kept in
// data/unicode/17.0.0/ (see the README there for their origin and checksums).
//
//   node scripts/gen-unicode.mjs           writes src/utils/unicode/ucd_tables.h and ucd_tables.cc
//   node scripts/gen-unicode.mjs --check   writes nothing; exit code 1 when the committed files differ
//
// The output depends on the data files alone (not on the Node.js that runs this script), so any Node.js
// version regenerates the same bytes. What the tables hold:
// - one 32-bit property record per code point, in a two-stage lookup (`kStage1` indexed by the high bits
//   of the code point gives a block; `kStage2` holds the record numbers of each distinct block), with the
//   General_Category, the UTS #46 status, the Bidi_Class, the Joining_Type, the Canonical_Combining_Class
//   and the binary properties Alphabetic, Cased, Case_Ignorable and "NFC inert";
// - sorted code-point mapping lists into one pool of code points: the full lowercase and uppercase
//   mappings (UnicodeData.txt simple mappings, replaced by the unconditional ones of SpecialCasing.txt),
//   the UTS #46 mappings (IdnaMappingTable.txt, status "mapped"), the full canonical decompositions;
// - the canonical composition pairs (primary composites, without the full composition exclusions).
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const dataDir = path.join(root, 'data', 'unicode', '17.0.0');
const outDir = path.join(root, 'src', 'utils', 'unicode');
const LIMIT = 0x110000;

function lines(file) {
  const out = [];
  for (const raw of readFileSync(path.join(dataDir, file), 'latin1').split('\n')) {
    const text = raw.replace(/#.*/, '').trim();
    if (text) out.push(text.split(';').map((field) => field.trim()));
  }
  return out;
}

function range(text) {
  const [first, last] = text.split('..').map((hex) => parseInt(hex, 16));
  return [first, last ?? first];
}

const codePoints = (text) => (text ? text.split(/\s+/).map((hex) => parseInt(hex, 16)) : []);

// ---- UnicodeData.txt: General_Category, Canonical_Combining_Class, decompositions, simple case mappings.
const GENERAL_CATEGORIES = ['Cn', 'Lu', 'Ll', 'Lt', 'Lm', 'Lo', 'Mn', 'Mc', 'Me', 'Nd', 'Nl', 'No', 'Pc', 'Pd', 'Ps',
  'Pe', 'Pi', 'Pf', 'Po', 'Sm', 'Sc', 'Sk', 'So', 'Zs', 'Zl', 'Zp', 'Cc', 'Cf', 'Cs', 'Co'];
const gc = new Uint8Array(LIMIT);
const ccc = new Uint8Array(LIMIT);
const decomposition = new Map();
const lower = new Map();
const upper = new Map();
{
  let rangeStart = -1;
  for (const fields of lines('UnicodeData.txt')) {
    const cp = parseInt(fields[0], 16);
    const category = GENERAL_CATEGORIES.indexOf(fields[2]);
    if (category < 0) throw new Error(`unknown General_Category ${fields[2]}`);
    let first = cp;
    if (fields[1].endsWith(', First>')) {
      rangeStart = cp;
      continue;
    }
    if (fields[1].endsWith(', Last>')) first = rangeStart;
    for (let c = first; c <= cp; c++) {
      gc[c] = category;
      ccc[c] = Number(fields[3]);
    }
    if (fields[5] && !fields[5].startsWith('<')) decomposition.set(cp, codePoints(fields[5]));
    if (fields[12]) upper.set(cp, [parseInt(fields[12], 16)]);
    if (fields[13]) lower.set(cp, [parseInt(fields[13], 16)]);
  }
}

// ---- SpecialCasing.txt: unconditional full mappings replace the simple ones. The conditional ones are
// language-specific, except Final_Sigma, which the case mapping code applies itself.
for (const fields of lines('SpecialCasing.txt')) {
  if (fields.length > 4 && fields[4] !== '') continue;
  const cp = parseInt(fields[0], 16);
  const setOrDrop = (map, mapping) => {
    if (mapping.length === 1 && mapping[0] === cp) map.delete(cp);
    else map.set(cp, mapping);
  };
  setOrDrop(lower, codePoints(fields[1]));
  setOrDrop(upper, codePoints(fields[3]));
}

// ---- DerivedCoreProperties.txt: Alphabetic, Cased, Case_Ignorable.
const binary = { Alphabetic: new Uint8Array(LIMIT), Cased: new Uint8Array(LIMIT), Case_Ignorable: new Uint8Array(LIMIT) };
for (const fields of lines('DerivedCoreProperties.txt')) {
  const target = binary[fields[1]];
  if (!target) continue;
  const [first, last] = range(fields[0]);
  target.fill(1, first, last + 1);
}

// ---- Bidi_Class and Joining_Type, defaults from the @missing lines.
function missing(file, longNames) {
  const out = [];
  for (const raw of readFileSync(path.join(dataDir, file), 'latin1').split('\n')) {
    const m = /^# @missing: ([0-9A-F.]+); (\w+)/.exec(raw);
    if (!m) continue;
    const value = longNames[m[2]];
    if (value === undefined) throw new Error(`${file}: unknown default ${m[2]}`);
    out.push([...range(m[1]), value]);
  }
  return out;
}

const BIDI_CLASSES = ['L', 'R', 'AL', 'EN', 'ES', 'ET', 'AN', 'CS', 'NSM', 'BN', 'B', 'S', 'WS', 'ON', 'LRE', 'LRO', 'RLE',
  'RLO', 'PDF', 'LRI', 'RLI', 'FSI', 'PDI'];
const bidi = new Uint8Array(LIMIT);
{
  const longNames = { Left_To_Right: 'L', Right_To_Left: 'R', Arabic_Letter: 'AL', European_Terminator: 'ET',
    Boundary_Neutral: 'BN' };
  const index = (name) => {
    const i = BIDI_CLASSES.indexOf(name);
    if (i < 0) throw new Error(`unknown Bidi_Class ${name}`);
    return i;
  };
  for (const [first, last, name] of missing('extracted/DerivedBidiClass.txt', longNames)) {
    bidi.fill(index(name), first, last + 1);
  }
  for (const fields of lines('extracted/DerivedBidiClass.txt')) {
    const [first, last] = range(fields[0]);
    bidi.fill(index(fields[1]), first, last + 1);
  }
}

const JOINING_TYPES = ['U', 'L', 'R', 'D', 'T', 'C'];
const joining = new Uint8Array(LIMIT);
{
  for (const [first, last, name] of missing('extracted/DerivedJoiningType.txt', { Non_Joining: 'U' })) {
    joining.fill(JOINING_TYPES.indexOf(name), first, last + 1);
  }
  for (const fields of lines('extracted/DerivedJoiningType.txt')) {
    const type = JOINING_TYPES.indexOf(fields[1]);
    if (type < 0) throw new Error(`unknown Joining_Type ${fields[1]}`);
    const [first, last] = range(fields[0]);
    joining.fill(type, first, last + 1);
  }
}

// ---- IdnaMappingTable.txt (UTS #46).
const IDNA_STATUSES = ['valid', 'mapped', 'deviation', 'ignored', 'disallowed'];
const idna = new Uint8Array(LIMIT).fill(IDNA_STATUSES.indexOf('disallowed'));
const idnaMapping = new Map();
for (const fields of lines('idna/IdnaMappingTable.txt')) {
  const status = IDNA_STATUSES.indexOf(fields[1]);
  if (status < 0) throw new Error(`unknown UTS #46 status ${fields[1]}`);
  const [first, last] = range(fields[0]);
  idna.fill(status, first, last + 1);
  if (fields[1] === 'mapped') {
    const mapping = codePoints(fields[2]);
    for (let c = first; c <= last; c++) idnaMapping.set(c, mapping);
  }
}

// ---- Normalisation: full canonical decompositions and the composition pairs.
const exclusions = new Set();
for (const fields of lines('CompositionExclusions.txt')) {
  const [first, last] = range(fields[0]);
  for (let c = first; c <= last; c++) exclusions.add(c);
}
const fullDecomposition = new Map();
function decompose(cp) {
  const parts = decomposition.get(cp);
  if (!parts) return [cp];
  return parts.flatMap(decompose);
}
for (const cp of decomposition.keys()) fullDecomposition.set(cp, decompose(cp));
const compositions = [];
const secondOfPair = new Set();
for (const [cp, parts] of decomposition) {
  // Full_Composition_Exclusion: the listed exclusions, singletons and non-starter decompositions.
  if (exclusions.has(cp) || parts.length !== 2 || ccc[cp] !== 0 || ccc[parts[0]] !== 0) continue;
  compositions.push([parts[0], parts[1], cp]);
  secondOfPair.add(parts[1]);
}
compositions.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
const composable = new Set(compositions.map(([, , cp]) => cp));

// A code point is NFC inert when text made only of such code points is already in NFC: it is a starter
// that NFC leaves as it is and that never composes with what comes before it.
const HANGUL = { sBase: 0xac00, sCount: 11172, vBase: 0x1161, vCount: 21, tBase: 0x11a7, tCount: 28 };
function nfcInert(cp) {
  if (ccc[cp] !== 0 || secondOfPair.has(cp)) return false;
  if (cp >= HANGUL.vBase && cp < HANGUL.vBase + HANGUL.vCount) return false;
  if (cp > HANGUL.tBase && cp < HANGUL.tBase + HANGUL.tCount) return false;
  const parts = fullDecomposition.get(cp);
  if (!parts) return true;
  // A primary composite stays; anything else that decomposes changes under NFC.
  return composable.has(cp) && !secondOfPair.has(parts[0]);
}

// ---- The property records and the two-stage lookup.
const BITS = { gc: [0, 5], idna: [5, 3], bidi: [8, 5], joining: [13, 3], ccc: [16, 8], alphabetic: [24, 1], cased: [25, 1],
  caseIgnorable: [26, 1], nfcInert: [27, 1] };
function record(cp) {
  const fields = { gc: gc[cp], idna: idna[cp], bidi: bidi[cp], joining: joining[cp], ccc: ccc[cp],
    alphabetic: binary.Alphabetic[cp], cased: binary.Cased[cp], caseIgnorable: binary.Case_Ignorable[cp],
    nfcInert: nfcInert(cp) ? 1 : 0 };
  let value = 0;
  for (const [name, [shift, width]] of Object.entries(BITS)) {
    if (fields[name] >= 2 ** width) throw new Error(`${name} does not fit in ${width} bits`);
    value += fields[name] * 2 ** shift;
  }
  return value;
}

const BLOCK_SHIFT = 7;
const BLOCK = 1 << BLOCK_SHIFT;
const records = [];
const recordIndex = new Map();
const blocks = [];
const blockIndex = new Map();
const stage1 = [];
for (let start = 0; start < LIMIT; start += BLOCK) {
  const block = [];
  for (let cp = start; cp < start + BLOCK; cp++) {
    const value = record(cp);
    if (!recordIndex.has(value)) {
      recordIndex.set(value, records.length);
      records.push(value);
    }
    block.push(recordIndex.get(value));
  }
  const key = block.join(',');
  if (!blockIndex.has(key)) {
    blockIndex.set(key, blocks.length);
    blocks.push(block);
  }
  stage1.push(blockIndex.get(key));
}
if (records.length > 0xffff || blocks.length > 0xffff) throw new Error('a stage index does not fit in 16 bits');

// ---- Mapping lists into one pool.
const pool = [];
const poolIndex = new Map();
function pooled(mapping) {
  const key = mapping.join(',');
  if (!poolIndex.has(key)) {
    // Equal mappings share one place in the pool.
    poolIndex.set(key, pool.length);
    pool.push(...mapping);
  }
  const offset = poolIndex.get(key);
  if (mapping.length > 31) throw new Error('a mapping is longer than 31 code points');
  return offset * 32 + mapping.length;
}
const mappingList = (map) => [...map].sort((a, b) => a[0] - b[0]).map(([cp, mapping]) => [cp, pooled(mapping)]);
const lists = {
  kLowercase: mappingList(lower),
  kUppercase: mappingList(upper),
  kIdnaMapping: mappingList(idnaMapping),
  kDecomposition: mappingList(fullDecomposition),
};

// ---- Output.
const hex = (n, width) => `0x${n.toString(16).toUpperCase().padStart(width, '0')}`;
function rows(values, perRow, format) {
  const out = [];
  for (let i = 0; i < values.length; i += perRow) out.push(`    ${values.slice(i, i + perRow).map(format).join(', ')},`);
  return out.join('\n');
}

const HEADER = `// Generated by scripts/gen-unicode.mjs from the Unicode 17.0.0 data files in data/unicode/17.0.0/
// (UnicodeData.txt, SpecialCasing.txt, DerivedCoreProperties.txt, CompositionExclusions.txt,
// extracted/DerivedBidiClass.txt, extracted/DerivedJoiningType.txt, idna/IdnaMappingTable.txt).
// Do not edit: change the script and run \`node scripts/gen-unicode.mjs\`; CI fails when this file and
// the script's output differ.`;

const fieldConstants = Object.entries(BITS)
  .map(([name, [shift, width]]) => {
    const camel = name[0].toUpperCase() + name.slice(1);
    return `inline constexpr unsigned k${camel}Shift = ${shift};\ninline constexpr std::uint32_t k${camel}Mask = ${hex(2 ** width - 1, 2)};`;
  })
  .join('\n');

const enumBody = (names) => names.map((name, i) => `  ${name} = ${i},`).join('\n');
const idnaNames = { valid: 'Valid', mapped: 'Mapped', deviation: 'Deviation', ignored: 'Ignored', disallowed: 'Disallowed' };
const joiningNames = { U: 'NonJoining', L: 'LeftJoining', R: 'RightJoining', D: 'DualJoining', T: 'Transparent',
  C: 'JoinCausing' };

const header = `${HEADER}
//
// The property record of a code point c is
//   kRecords[kStage2[kStage1[c >> kBlockShift] * kBlockSize + (c & (kBlockSize - 1))]],
// with the bit fields given by the k...Shift / k...Mask pairs below. A mapping list holds entries sorted
// by code point; an entry's value is (offset into kPool) * 32 + length.
#pragma once

#include <array>
#include <cstdint>

// clang-format off
namespace tessaly::utils::unicode::ucd {

/// The Unicode version of the data.
inline constexpr const char* kVersion = "17.0.0";

/// General_Category values, in the order of their numbers in the property record.
enum class GeneralCategory : std::uint8_t {
${enumBody(GENERAL_CATEGORIES)}
};

/// Bidi_Class values.
enum class BidiClass : std::uint8_t {
${enumBody(BIDI_CLASSES)}
};

/// Joining_Type values.
enum class JoiningType : std::uint8_t {
${enumBody(JOINING_TYPES.map((t) => joiningNames[t]))}
};

/// UTS #46 status values (the IDNA mapping table).
enum class IdnaStatus : std::uint8_t {
${enumBody(IDNA_STATUSES.map((s) => idnaNames[s]))}
};

inline constexpr unsigned kBlockShift = ${BLOCK_SHIFT};
inline constexpr unsigned kBlockSize = ${BLOCK};
${fieldConstants}

struct MappingEntry {
  char32_t code_point;
  std::uint32_t value;  ///< offset into kPool * 32 + length
};

struct CompositionEntry {
  char32_t first;
  char32_t second;
  char32_t composite;
};

extern const std::array<std::uint16_t, ${stage1.length}> kStage1;
extern const std::array<std::uint16_t, ${blocks.length * BLOCK}> kStage2;
extern const std::array<std::uint32_t, ${records.length}> kRecords;
extern const std::array<char32_t, ${pool.length}> kPool;
${Object.entries(lists).map(([name, list]) => `extern const std::array<MappingEntry, ${list.length}> ${name};`).join('\n')}
extern const std::array<CompositionEntry, ${compositions.length}> kCompositions;

}  // namespace tessaly::utils::unicode::ucd
// clang-format on
`;

const source = `${HEADER}
#include "utils/unicode/ucd_tables.h"

// clang-format off
namespace tessaly::utils::unicode::ucd {

const std::array<std::uint16_t, ${stage1.length}> kStage1{
${rows(stage1, 16, (n) => String(n))}
};

const std::array<std::uint16_t, ${blocks.length * BLOCK}> kStage2{
${rows(blocks.flat(), 16, (n) => String(n))}
};

const std::array<std::uint32_t, ${records.length}> kRecords{
${rows(records, 8, (n) => hex(n, 8))}
};

const std::array<char32_t, ${pool.length}> kPool{
${rows(pool, 10, (n) => hex(n, 4))}
};
${Object.entries(lists)
  .map(([name, list]) => `
const std::array<MappingEntry, ${list.length}> ${name}{{
${rows(list, 4, ([cp, value]) => `{${hex(cp, 4)}, ${value}}`)}
}};
`)
  .join('')}
const std::array<CompositionEntry, ${compositions.length}> kCompositions{{
${rows(compositions, 3, ([a, b, c]) => `{${hex(a, 4)}, ${hex(b, 4)}, ${hex(c, 4)}}`)}
}};

}  // namespace tessaly::utils::unicode::ucd
// clang-format on
`;

const outputs = { 'ucd_tables.h': header, 'ucd_tables.cc': source };
if (process.argv.includes('--check')) {
  let differ = false;
  for (const [name, text] of Object.entries(outputs)) {
    let current = '';
    try {
      current = readFileSync(path.join(outDir, name), 'utf8');
    } catch {
      // missing: reported below
    }
    if (current !== text) {
      console.error(`gen-unicode: src/utils/unicode/${name} differs from the generator's output`);
      differ = true;
    }
  }
  process.exit(differ ? 1 : 0);
}
for (const [name, text] of Object.entries(outputs)) writeFileSync(path.join(outDir, name), text);
console.log(`gen-unicode: ${records.length} records, ${blocks.length} blocks of ${BLOCK}, pool ${pool.length} code points, ` +
  Object.entries(lists).map(([name, list]) => `${name} ${list.length}`).join(', ') + `, ${compositions.length} compositions`);
