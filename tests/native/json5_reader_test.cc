/*
 * Checks a JSON5 reader on the values it gives, on the wording and position of its errors, and on
 * nesting depth. Inputs from the conformance suite and from the tables go through parse_both,
 * which runs the detailed and the short entry point on the same text and requires the same verdict
 * and value. Expected values are compared with identical(), which is stricter than an equality of
 * numbers, and show() prints both sides when they differ. The tests share no changing state, but
 * the suite tests need the directory named by TESSALY_CONFORMANCE_DIR and fail without it.
 */
#include "utils/json5/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::utils::json5 {
namespace {

using json::JsonArray;
using json::JsonObject;
using json::JsonValue;
namespace fs = std::filesystem;

using namespace std::string_view_literals;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// Equal values with the same kinds, and doubles equal bit for bit in sign (so -0.0 differs from 0.0).
bool identical(const JsonValue& a, const JsonValue& b) {
  // Kinds are compared first, so the integer 1 and the double 1.0 differ although their values
  // match. The operator== at the end is left with null, bool, integer and string.
  if (a.storage().index() != b.storage().index()) return false;
  // The sign bit is compared because 0.0 == -0.0 is true. A NaN would differ even from itself
  // here, which does not matter for parsed values: the reader stores NaN as null.
  if (a.is_double())
    return a.as_double() == b.as_double() && std::signbit(a.as_double()) == std::signbit(b.as_double());
  if (a.is_array()) {
    const auto &x = a.as_array(), &y = b.as_array();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!identical(x[i], y[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    const auto &x = a.as_object(), &y = b.as_object();
    if (x.size() != y.size()) return false;
    // Both objects iterate in the order of their member names, so equal objects line up pair by
    // pair. The size check above lets j advance with i without an end test of its own.
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
      if (i->first != j->first || !identical(i->second, j->second)) return false;
    }
    return true;
  }
  return a == b;
}

// Short printable form of a value for failure messages.
std::string show(const JsonValue& v) {
  std::ostringstream out;
  if (v.is_null()) out << "null";
  if (v.is_bool()) out << (v.as_bool() ? "true" : "false");
  if (v.is_int()) out << v.as_int() << "(int)";
  // A stream writes 15.0 as 15, so the suffix is what tells a double from an integer when a
  // comparison of kinds fails.
  if (v.is_double()) out << v.as_double() << (std::signbit(v.as_double()) ? "(double, negative)" : "(double)");
  if (v.is_string()) out << '"' << v.as_string() << '"';
  if (v.is_array()) {
    out << '[';
    for (const auto& e : v.as_array()) out << show(e) << ',';
    out << ']';
  }
  if (v.is_object()) {
    out << '{';
    for (const auto& [k, e] : v.as_object()) out << k << ':' << show(e) << ',';
    out << '}';
  }
  return out.str();
}

// Parses with both entry points and checks that they agree; returns the detailed outcome.
struct Outcome {
  bool ok = false;
  JsonValue value;
  ParseError error;
};
Outcome parse_both(std::string_view text) {
  Outcome outcome;
  // The detailed form fills the outcome and says why it failed, while the short form returns an
  // optional without a reason. Routing the tables through here makes each row test both.
  outcome.ok = parse(text, outcome.value, &outcome.error);
  const std::optional<JsonValue> fast = parse(text);
  // EXPECT lets the outcome still be returned after a disagreement; ASSERT would not compile in a
  // function that returns a value.
  EXPECT_EQ(fast.has_value(), outcome.ok) << "the two entry points disagree";
  if (fast && outcome.ok) {
    EXPECT_TRUE(identical(*fast, outcome.value)) << "the two entry points disagree";
  }
  return outcome;
}

std::optional<std::string> read_file(const fs::path& path) {
  // Binary mode keeps line endings as they stand in the file, which matters to a reader that
  // treats CR, LF and CR LF as line breaks.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  // Inserting an empty buffer sets the fail bit of content, yet str() still returns an empty
  // string, so an empty file is not mistaken for one that cannot be opened.
  content << in.rdbuf();
  return content.str();
}

// ---------------------------------------------------------------------------------------------------
// The public JSON5 test suite: the extension says whether a case must parse.

const fs::path kSuite = fs::path(TESSALY_CONFORMANCE_DIR) / "json5";

// Valid JSON5, but a sign before a hexadecimal literal breaks this reader's number rule.
const std::set<std::string> kSignedHexadecimal = {
    "numbers/negative-hexadecimal.json5",
    "numbers/positive-hexadecimal.json5",
    "numbers/negative-zero-hexadecimal.json5",
    "numbers/positive-zero-hexadecimal.json5",
};

TEST(Json5Suite, EveryCaseParsesOrFailsAsItsExtensionSays) {
  ASSERT_TRUE(fs::is_directory(kSuite)) << "the JSON5 test suite is missing: " << kSuite;
  // Extensions are added as they turn up. One that never does reads as 0 in the counts at the end
  // and fails there.
  std::map<std::string, int> seen;  // extension -> cases
  for (const auto& entry : fs::recursive_directory_iterator(kSuite)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() ||
        (extension != ".json" && extension != ".json5" && extension != ".js" && extension != ".txt")) {
      continue;
    }
    // The generic form uses forward slashes, which is how the names in kSignedHexadecimal are
    // written.
    const std::string name = fs::relative(entry.path(), kSuite).generic_string();
    SCOPED_TRACE(name);
    // Counted before the exceptions are handled, so the four signed hexadecimal cases are part of
    // the 57 .json5 files.
    ++seen[extension];
    const auto text = read_file(entry.path());
    ASSERT_TRUE(text.has_value());
    const Outcome outcome = parse_both(*text);
    // By their extension these would have to parse, so they are checked against the reader's own
    // rule and then skip the general check. Offset 0 is the sign itself, the first byte of the
    // file.
    if (kSignedHexadecimal.contains(name)) {
      EXPECT_FALSE(outcome.ok) << "a sign before a hexadecimal literal must be rejected";
      EXPECT_EQ(outcome.error.message, "sign before hexadecimal number");
      EXPECT_EQ(outcome.error.offset, 0u);
      continue;
    }
    const bool valid = extension == ".json" || extension == ".json5";
    EXPECT_EQ(outcome.ok, valid) << (outcome.ok ? "parsed: " + show(outcome.value) : describe(outcome.error));
    if (!outcome.ok) {
      // An error at the end of input has an offset equal to the size, one past the last byte, so
      // the bound is inclusive. Lines and columns count from 1.
      EXPECT_LE(outcome.error.offset, text->size());
      EXPECT_GE(outcome.error.line, 1u);
      EXPECT_GE(outcome.error.column, 1u);
    }
  }
  // The suite's own count: 25 .json, 57 .json5, 6 .js, 25 .txt. A shortfall means the walk missed files.
  EXPECT_EQ(seen[".json"], 25);
  EXPECT_EQ(seen[".json5"], 57);
  EXPECT_EQ(seen[".js"], 6);
  EXPECT_EQ(seen[".txt"], 25);
}

// What a plain JSON reading gives for the suite's .json cases, and a few .json5 values.
TEST(Json5Suite, CasesHaveTheirValues) {
  ASSERT_TRUE(fs::is_directory(kSuite)) << "the JSON5 test suite is missing: " << kSuite;
  // The type of an expected value matters as much as its number, because identical() compares
  // kinds. A point or an exponent makes a double, so a zero exponent gives 5.0 and not 5. The
  // minus survives in -0.0 but not in the integer zero. In a hexadecimal literal e is a digit and
  // not an exponent, so 0xC8E4 is 51428 and not 200 times ten thousand.
  const std::vector<std::pair<std::string, JsonValue>> expected = {
      {"arrays/empty-array.json", JsonArray{}},
      {"arrays/regular-array.json", JsonArray{true, false, nullptr}},
      {"comments/block-comment-in-string.json", "This /* block comment */ isn't really a block comment."},
      {"comments/inline-comment-in-string.json", "This inline comment // isn't really an inline comment."},
      {"numbers/float-leading-zero.json", 0.5},
      {"numbers/float-with-integer-exponent.json", 1.2e3},
      {"numbers/float.json", 1.2},
      {"numbers/integer-with-integer-exponent.json", 2e23},
      {"numbers/integer-with-negative-integer-exponent.json", 2e-23},
      {"numbers/integer-with-negative-zero-integer-exponent.json", 5.0},
      {"numbers/integer-with-positive-integer-exponent.json", 100.0},
      {"numbers/integer-with-positive-zero-integer-exponent.json", 5.0},
      {"numbers/integer-with-zero-integer-exponent.json", 5.0},
      {"numbers/integer.json", 15},
      {"numbers/negative-float-leading-zero.json", -0.5},
      {"numbers/negative-float.json", -1.2},
      {"numbers/negative-integer.json", -15},
      {"numbers/negative-zero-float.json", -0.0},
      {"numbers/negative-zero-integer.json", 0},
      {"numbers/zero-float.json", 0.0},
      {"numbers/zero-integer-with-integer-exponent.json", 0.0},
      {"numbers/zero-integer.json", 0},
      {"objects/duplicate-keys.json", JsonObject{{"a", false}}},
      {"objects/empty-object.json", JsonObject{}},
      {"numbers/hexadecimal.json5", 200},
      {"numbers/hexadecimal-with-integer-exponent.json5", 0xC8E4},
      {"numbers/float-trailing-decimal-point-with-integer-exponent.json5", 5e4},
      {"numbers/negative-float-leading-decimal-point.json5", -0.5},
      {"numbers/negative-zero-float-leading-decimal-point.json5", -0.0},
      {"numbers/positive-zero-float-trailing-decimal-point.json5", 0.0},
      {"numbers/infinity.json5", nullptr},
      {"numbers/negative-infinity.json5", nullptr},
      {"numbers/nan.json5", nullptr},
      {"strings/multi-line-string.json5", "hello world"},
      {"strings/escaped-single-quoted-string.json5", "I can't wait"},
      {"objects/reserved-unquoted-key.json5", JsonObject{{"while", true}}},
      {"new-lines/escaped-crlf.json5", JsonObject{{"a", "line 1 line 2"}}},
      {"todo/unicode-escaped-unquoted-key.json5", JsonObject{{"sig\u03A3ma", "the sum of all things"}}},
  };
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    const auto text = read_file(kSuite / name);
    ASSERT_TRUE(text.has_value());
    const Outcome outcome = parse_both(*text);
    ASSERT_TRUE(outcome.ok) << describe(outcome.error);
    EXPECT_TRUE(identical(outcome.value, value)) << show(outcome.value) << " instead of " << show(value);
  }

  // The npm package file as JSON and as its JSON5 rewrite give the same value.
  const auto as_json = read_file(kSuite / "misc/npm-package.json");
  const auto as_json5 = read_file(kSuite / "misc/npm-package.json5");
  ASSERT_TRUE(as_json && as_json5);
  const Outcome from_json = parse_both(*as_json), from_json5 = parse_both(*as_json5);
  ASSERT_TRUE(from_json.ok && from_json5.ok);
  EXPECT_TRUE(identical(from_json.value, from_json5.value));
  // find gives a null pointer for an absent member, so the test must stop here before the next
  // line dereferences the result.
  ASSERT_NE(from_json.value.find("version"), nullptr);
  EXPECT_EQ(*from_json.value.find("version"), JsonValue("1.1.22"));
}

// ---------------------------------------------------------------------------------------------------
// Values.

struct ValueCase {
  std::string_view input;
  JsonValue expected;
};

TEST(Json5Reader, NumberRules) {
  // Digits without a point or exponent give an exact 64-bit integer. There is no fallback to
  // double: one step past either end is an error in InvalidTextsReportWhatAndWhere. The sign has
  // to take part in the range check, since the magnitude 9223372036854775808 fits only when
  // negative. Hexadecimal is limited by its value and not by its digit count, so ten digits are
  // fine in 0x00000000FF, and 0xFFFFFFFF is 4294967295 rather than -1. Underflow keeps the sign of
  // the literal, while overflow loses it along with the number.
  const ValueCase cases[] = {
      {"9223372036854775807", kInt64Max},
      {"-9223372036854775808", kInt64Min},
      {"9007199254740993", std::int64_t{9007199254740993}},  // 2^53 + 1 stays exact as an integer
      {"+15", 15},
      {"-0", 0},  // the integer zero
      {"0", 0},
      {"0xFFFFFFFF", std::int64_t{0xFFFFFFFF}},
      {"0x00000000FF", 255},  // leading zeros do not count towards the 32 bits
      {"0Xab", 0xAB},
      {"0x0", 0},
      {"-0.0", -0.0},
      {"0.0", 0.0},
      {"1.0", 1.0},
      {"1e2", 100.0},
      {"1E-2", 0.01},
      {".5", 0.5},
      {"5.", 5.0},
      {"+.5e1", 5.0},
      {"0.1", 0.1},
      {"9007199254740993.0", 9007199254740992.0},  // correctly rounded: ties to even
      {"2.2250738585072014e-308", 2.2250738585072014e-308},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"1e-400", 0.0},    // too small for a double: zero
      {"-1e-400", -0.0},  // of its sign
      {"0.0000000000000000000000000000000000000000000000000000000001e-300", 0.0},
      {"1e400", nullptr},  // too large for a double: its value is infinite, stored as null
      {"-1e400", nullptr},
      {"NaN", nullptr},
      {"+NaN", nullptr},
      {"-NaN", nullptr},
      {"Infinity", nullptr},
      {"+Infinity", nullptr},
      {"-Infinity", nullptr},
      {"[1, 1.0, 1e0, 0x1]", JsonArray{1, 1.0, 1.0, 1}},
      {"{a: NaN, b: -Infinity}", JsonObject{{"a", nullptr}, {"b", nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    const Outcome outcome = parse_both(c.input);
    ASSERT_TRUE(outcome.ok) << describe(outcome.error);
    EXPECT_TRUE(identical(outcome.value, c.expected)) << show(outcome.value) << " instead of " << show(c.expected);
  }
}

// Sized strings hold the expected values of the \0 rows, because a plain literal would end at its
// first NUL. Raw literals hand backslashes to the reader unchanged; rows with real line breaks
// after a backslash use ordinary literals, where each backslash is doubled.
TEST(Json5Reader, StringsAndEscapes) {
  const ValueCase cases[] = {
      {R"("plain")", "plain"},
      {R"('single')", "single"},
      {R"("it's")", "it's"},
      {R"('say "hi"')", "say \"hi\""},
      {R"("\"\'\\\/")", "\"'\\/"},
      {R"("\b\f\n\r\t\v")", "\b\f\n\r\t\v"},
      {R"("\q\a\ ")", "qa "},  // any other character stands for itself
      {R"("\x41\x7e\xE9")", "A~\u00E9"},
      {R"("\u0041\u00e9\u20AC")", "A\u00E9\u20AC"},
      {R"("\uD83D\uDE00")", "\U0001F600"},  // a surrogate pair is one code point
      {R"("\ud83d\ude00!")", "\U0001F600!"},
      {R"("\uD800")", "\uFFFD"},  // lone surrogates: U+FFFD
      {R"("\uDC00x")", "\uFFFDx"},
      {R"("\uD800\u0041")", "\uFFFDA"},
      {R"("\uDE00\uD83D")", "\uFFFD\uFFFD"},  // a pair in the wrong order is two lone surrogates
      {R"("\uD800\uD83D\uDE00")", "\uFFFD\U0001F600"},
      // Line continuations stand for nothing, so they do not part the two halves of a pair.
      {"\"\\ud83d\\\n\\ude00\"", "\U0001F600"},
      {"'\\uD83D\\\r\n\\\u2028\\uDE00'", "\U0001F600"},
      {"'\\uD83D\\\nx\\uDE00'", "\uFFFDx\uFFFD"},  // anything else does
      {"'\\uD83D\\x41\\uDE00'", "\uFFFDA\uFFFD"},
      {"'\\uD83D\\uD83D\\\n\\uDE00'", "\uFFFD\U0001F600"},
      {"['\\uD83D', '\\uDE00']", JsonArray{"\uFFFD", "\uFFFD"}},  // nor does the end of a string
      {"['\\uD83D', 'abc\\uDE00']", JsonArray{"\uFFFD", "abc\uFFFD"}},
      {R"("\0")", JsonValue(std::string(1, '\0'))},
      {R"("a\0b")", JsonValue(std::string("a\0b", 3))},
      {"'a\\\nb'", "ab"},  // line continuations
      {"'a\\\rb'", "ab"},
      {"'a\\\r\nb'", "ab"},
      {"'a\\\u2028b'", "ab"},
      {"'a\\\u2029b'", "ab"},
      {"'a\u2028b\u2029'", "a\u2028b\u2029"},  // U+2028 and U+2029 may stand unescaped
      {"'tab\tnul\x01'", "tab\tnul\x01"},
      {"'\u00E9\\\u00E9'", "\u00E9\u00E9"},  // an escaped non-ASCII character is itself
      {"'\U0001F600'", "\U0001F600"},
      {R"("")", ""},
      {R"(["a\nb", 'c'])", JsonArray{"a\nb", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    const Outcome outcome = parse_both(c.input);
    ASSERT_TRUE(outcome.ok) << describe(outcome.error);
    EXPECT_TRUE(identical(outcome.value, c.expected)) << show(outcome.value) << " instead of " << show(c.expected);
  }
}

TEST(Json5Reader, ObjectsAndNames) {
  const ValueCase cases[] = {
      {"{a: 1, $b: 2, _c: 3, d4: 4}", JsonObject{{"a", 1}, {"$b", 2}, {"_c", 3}, {"d4", 4}}},
      {"{while: 1, null: 2, true: 3, NaN: 4}", JsonObject{{"while", 1}, {"null", 2}, {"true", 3}, {"NaN", 4}}},
      {"{'x y': 1, \"z\": 2}", JsonObject{{"x y", 1}, {"z", 2}}},
      {"{\\u0061b: 1, a\\u0062c: 2}", JsonObject{{"ab", 1}, {"abc", 2}}},
      {"{\u00FCml\u00E5\u00FBt: 1}", JsonObject{{"\u00FCml\u00E5\u00FBt", 1}}},
      {"{\u03A3\u03C3: 1}", JsonObject{{"\u03A3\u03C3", 1}}},
      {"{\u0905\u093F: 1}", JsonObject{{"\u0905\u093F", 1}}},                  // Lo followed by a spacing mark (Mc)
      {"{x\u0301\u0663: 1}", JsonObject{{"x\u0301\u0663", 1}}},                // Mn and an Arabic-Indic digit (Nd)
      {"{a\u203F\u200Cb\u200D: 1}", JsonObject{{"a\u203F\u200Cb\u200D", 1}}},  // Pc, ZWNJ, ZWJ
      {"{\u2160: 1}", JsonObject{{"\u2160", 1}}},                // ROMAN NUMERAL ONE (Nl) may start a name
      {"{\U0001D49C: 1}", JsonObject{{"\U0001D49C", 1}}},        // an astral letter (Lu)
      {"{'\\uD835\\uDC9C': 1}", JsonObject{{"\U0001D49C", 1}}},  // the same, escaped in a quoted name
      // A later duplicate replaces the earlier member, whatever either holds.
      {"{a: 1, a: 2}", JsonObject{{"a", 2}}},
      {"{a: [1, {b: 2}], b: 0, a: {}}", JsonObject{{"a", JsonObject{}}, {"b", 0}}},
      {"{a: {x: 1}, a: {y: 2}}", JsonObject{{"a", JsonObject{{"y", 2}}}}},
      {"{'a': 1, a: 2, \\u0061: 3}", JsonObject{{"a", 3}}},
      {"{}", JsonObject{}},
      {"[]", JsonArray{}},
      {"[[], {}, [[]]]", JsonArray{JsonArray{}, JsonObject{}, JsonArray{JsonArray{}}}},
      {"[1,]", JsonArray{1}},
      {"{a: 1,}", JsonObject{{"a", 1}}},
      {"[true, false, null]", JsonArray{true, false, nullptr}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    const Outcome outcome = parse_both(c.input);
    ASSERT_TRUE(outcome.ok) << describe(outcome.error);
    EXPECT_TRUE(identical(outcome.value, c.expected)) << show(outcome.value) << " instead of " << show(c.expected);
  }
}

TEST(Json5Reader, MembersIterateInByteOrderOfTheirNames) {
  // The names are chosen so that byte order differs from source order and from numeric order. "10"
  // precedes "9" because 0x31 is below 0x39, and "B" (0x42) precedes "a" (0x61). The accented name
  // comes last since its first byte is 0xC3, which must compare as unsigned. "a" sorts before "a"
  // plus NUL, being a prefix of it.
  const Outcome outcome = parse_both("{b: 1, a: 2, '10': 3, '9': 4, '\u00E9': 5, 'B': 6, '': 7, 'a\\0': 8}");
  ASSERT_TRUE(outcome.ok) << describe(outcome.error);
  std::vector<std::string> keys;
  for (const auto& [key, value] : outcome.value.as_object()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "10", "9", "B", "a", std::string("a\0", 2), "b", "\u00E9"}));
}

TEST(Json5Reader, WhiteSpaceAndComments) {
  // The byte order mark and the 1 are separate literals because a \x escape takes every
  // hexadecimal digit after it, and \xBF1 would be a single character too large for a byte. The
  // mark also counts as white space further into the text. CR and U+2028 end a single-line comment
  // just as LF does; otherwise the 1 after them would be swallowed and no value would be left.
  const ValueCase cases[] = {
      {"\xEF\xBB\xBF"
       "1",
       1},  // byte order mark
      {"\t\v\f \r\n1\n", 1},
      {"\u00A0\u1680\u2000\u200A\u202F\u205F\u3000\u2028\u2029\uFEFF1", 1},  // NBSP, Zs, LS, PS, BOM
      {"/* a */ 1 /* b */", 1},
      {"// a\n1 // b", 1},
      {"1//", 1},
      {"// a\r1", 1},
      {"// a\u20281", 1},  // U+2028 ends a single-line comment
      {"/**/1", 1},
      {"/*** x **/1", 1},
      {"/* // */ 1", 1},
      {"[1, // one\n 2 /* two */, /* end */]", JsonArray{1, 2}},
      {"{/*x*/a/*y*/:/*z*/1/*w*/}", JsonObject{{"a", 1}}},
      {"/* \u00E9 \U0001F600 */ 1", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    const Outcome outcome = parse_both(c.input);
    ASSERT_TRUE(outcome.ok) << describe(outcome.error);
    EXPECT_TRUE(identical(outcome.value, c.expected)) << show(outcome.value) << " instead of " << show(c.expected);
  }
}

// ---------------------------------------------------------------------------------------------------
// Errors: what is wrong, and where.

struct ErrorCase {
  std::string_view input;
  std::string_view message;
  // Line and column both count from 1, and a column counts code points since the last line break,
  // not bytes.
  std::size_t line;
  std::size_t column;
};

TEST(Json5Reader, InvalidTextsReportWhatAndWhere) {
  // An integer out of range is reported where the literal starts, but missing exponent or
  // hexadecimal digits are reported where they should have been: 1e+ fails in column 4, just past
  // the text. {multi-word: 1} fails at the minus in column 7, because the name ends there and the
  // minus starts a number without digits. 1e2.3 reads as 1e2 and then a second number, .3, in
  // column 4. A long name is cut to its first 32 characters in the message.
  const ErrorCase cases[] = {
      // Not exactly one value.
      {"", "expected a value, found end of input", 1, 1},
      {"  // only a comment", "expected a value, found end of input", 1, 20},
      {"/* only */", "expected a value, found end of input", 1, 11},
      {"1 2", "expected end of input after the value, found a number", 1, 3},
      {"[1]\n  x", "expected end of input after the value, found 'x'", 2, 3},
      {"{} ]", "expected end of input after the value, found ']'", 1, 4},
      {"null /", "invalid character '/'", 1, 6},
      // Structure.
      {"[1 2]", "expected ',' or ']', found a number", 1, 4},
      {"[1,,]", "expected a value, found ','", 1, 4},
      {"[,]", "expected a value, found ','", 1, 2},
      {"[", "expected a value, found end of input", 1, 2},
      {"[1", "expected ',' or ']', found end of input", 1, 3},
      {"{a 1}", "expected ':' after the member name, found a number", 1, 4},
      {"{a:1 b:2}", "expected ',' or '}', found 'b'", 1, 6},
      {"{,}", "expected a member name, found ','", 1, 2},
      {"{a:1,,}", "expected a member name, found ','", 1, 6},
      {"{1: 2}", "expected a member name, found a number", 1, 2},
      {"{a: }", "expected a value, found '}'", 1, 5},
      {"{a: 1]", "expected ',' or '}', found ']'", 1, 6},
      {"[}", "expected a value, found '}'", 1, 2},
      {"{multi-word: 1}", "invalid number: no digits", 1, 7},
      {"tru", "expected a value, found 'tru'", 1, 1},
      {"undefined", "expected a value, found 'undefined'", 1, 1},
      {"Infinityx", "expected a value, found 'Infinityx'", 1, 1},
      {"\\u0074rue", "expected a value, found 'true'", 1, 1},  // an escaped name is never a literal
      {"{a: b}", "expected a value, found 'b'", 1, 5},
      {"\u00E9", "expected a value, found '\u00E9'", 1, 1},
      {"abcdefghijklmnopqrstuvwxyzabcdefghij", "expected a value, found 'abcdefghijklmnopqrstuvwxyzabcdef...'", 1, 1},
      // Characters.
      {"@", "invalid character '@'", 1, 1},
      {"\x01", "invalid character U+0001", 1, 1},
      {"[\u00B7]", "invalid character U+00B7", 1, 2},  // MIDDLE DOT may continue a name in some grammars, never here
      {"#", "invalid character '#'", 1, 1},
      {"{\\u0031a: 1}", "escape sequence in name stands for '1', which may not appear there", 1, 2},
      {"{a\\u002D: 1}", "escape sequence in name stands for '-', which may not appear there", 1, 3},
      {"{a\\uD835: 1}", "escape sequence in name stands for U+D835, which may not appear there", 1, 3},
      // Each escape in a name must be a name character by itself, so an escaped pair is rejected too.
      {"{\\ud835\\udc65: 1}", "escape sequence in name stands for U+D835, which may not appear there", 1, 2},
      {"{a\\uD835\\uDC9C: 1}", "escape sequence in name stands for U+D835, which may not appear there", 1, 3},
      {"{a\\x41: 1}", "invalid escape sequence in name: '\\u' and four hexadecimal digits must follow", 1, 3},
      {"{\\u12: 1}", "invalid escape sequence in name: '\\u' and four hexadecimal digits must follow", 1, 2},
      // Numbers.
      {"01", "leading zero in number", 1, 1},
      {"00", "leading zero in number", 1, 1},
      {"-00", "leading zero in number", 1, 1},
      {"+0123", "leading zero in number", 1, 1},
      {"080", "leading zero in number", 1, 1},
      {"01.5", "leading zero in number", 1, 1},
      {"0x", "missing hexadecimal digits after '0x'", 1, 3},
      {"0xg", "missing hexadecimal digits after '0x'", 1, 3},
      {"-0x1", "sign before hexadecimal number", 1, 1},
      {"+0x0", "sign before hexadecimal number", 1, 1},
      {"[1, -0xC8]", "sign before hexadecimal number", 1, 5},
      {"0x100000000", "hexadecimal number exceeds 32 bits", 1, 1},
      {"0xFFFFFFFFFFFFFFFFFFFF", "hexadecimal number exceeds 32 bits", 1, 1},
      {"9223372036854775808", "integer out of range", 1, 1},
      {"-9223372036854775809", "integer out of range", 1, 1},
      {"99999999999999999999999", "integer out of range", 1, 1},
      {"[0, 18446744073709551616]", "integer out of range", 1, 5},
      {"1e", "missing digits in exponent", 1, 3},
      {"1e+", "missing digits in exponent", 1, 4},
      {"1.5E-x", "missing digits in exponent", 1, 6},
      {"1a", "invalid character 'a' after number", 1, 2},
      {"0x1g", "invalid character 'g' after number", 1, 4},
      {"1e0x4", "invalid character 'x' after number", 1, 4},
      {"1\\u0041", "invalid character '\\' after number", 1, 2},
      {"1.5\u00E9", "invalid character U+00E9 after number", 1, 4},
      {".", "invalid number: no digits", 1, 1},
      {"-", "invalid number: no digits", 1, 1},
      {"+.", "invalid number: no digits", 1, 1},
      {"- 1", "invalid number: no digits", 1, 1},
      {"-foo", "invalid number: no digits", 1, 1},
      {"-Infinityx", "invalid number", 1, 1},
      {"-Inf", "invalid number", 1, 1},
      {"+NaNa", "invalid number", 1, 1},
      {"1e2.3", "expected end of input after the value, found a number", 1, 4},
      // Strings.
      {"\"abc", "unterminated string", 1, 1},
      {"['abc\"]", "unterminated string", 1, 2},
      {"\"abc\\", "unterminated string", 1, 1},
      {"\"a\nb\"", "unescaped line break in string", 1, 3},
      {"'a\rb'", "unescaped line break in string", 1, 3},
      {"'\\1'", "invalid escape sequence '\\1'", 1, 2},
      {"'\\9'", "invalid escape sequence '\\9'", 1, 2},
      {"'\\01'", "invalid escape sequence '\\0' followed by a digit", 1, 2},
      {"'\\x4'", "invalid escape sequence '\\x': two hexadecimal digits must follow", 1, 2},
      {"'\\x'", "invalid escape sequence '\\x': two hexadecimal digits must follow", 1, 2},
      {"'\\u12'", "invalid escape sequence '\\u': four hexadecimal digits must follow", 1, 2},
      {"'\\u{41}'", "invalid escape sequence '\\u': four hexadecimal digits must follow", 1, 2},
      // Comments.
      {"/* open", "unterminated comment", 1, 1},
      {"1 /* open *", "unterminated comment", 1, 3},
      // Bytes that are not UTF-8.
      {"\xFF", "invalid UTF-8 byte 0xFF", 1, 1},
      {"\"\xC3\"", "invalid UTF-8 byte 0xC3", 1, 2},
      {"'ok \xE9'", "invalid UTF-8 byte 0xE9", 1, 5},
      {"[\xED\xA0\x80]", "invalid UTF-8 byte 0xED", 1, 2},      // an encoded surrogate
      {"[\xC0\xAF]", "invalid UTF-8 byte 0xC0", 1, 2},          // an overlong form
      {"[\xF4\x90\x80\x80]", "invalid UTF-8 byte 0xF4", 1, 2},  // above U+10FFFF
      {"// \xFF\n1", "invalid UTF-8 byte 0xFF", 1, 4},
      {"/* \x80 */ 1", "invalid UTF-8 byte 0x80", 1, 4},
      {"{a\xFF: 1}", "invalid UTF-8 byte 0xFF", 1, 3},
      {"'\\\xFF'", "invalid UTF-8 byte 0xFF", 1, 3},
      {"1 \xC2", "invalid UTF-8 byte 0xC2", 1, 3},
      // Line and column: LF, CR, CR LF, U+2028 and U+2029 end lines; columns count code points.
      {"[\r\n1,\r\n@]", "invalid character '@'", 3, 1},
      {"[\r@]", "invalid character '@'", 2, 1},
      {"[\n\r@]", "invalid character '@'", 3, 1},
      {"[\u2028 @]", "invalid character '@'", 2, 2},
      {"[\u2029\u2029@]", "invalid character '@'", 3, 1},
      {"['\u00E9', @]", "invalid character '@'", 1, 7},
      {"['\U0001F600\u20AC', @]", "invalid character '@'", 1, 8},
      {"/*\n\n*/ [1,\n  2 3]", "expected ',' or ']', found a number", 4, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    const Outcome outcome = parse_both(c.input);
    // A row that parses has no error to compare, so the test ends here and shows what was read.
    ASSERT_FALSE(outcome.ok) << "parsed: " << show(outcome.value);
    EXPECT_EQ(outcome.error.message, c.message);
    EXPECT_EQ(outcome.error.line, c.line);
    EXPECT_EQ(outcome.error.column, c.column);
  }
}

TEST(Json5Reader, ErrorOffsetIsTheOffendingByte) {
  const std::string_view text = "{\n  'k\u00E9': [1,\n    x]}";
  const Outcome outcome = parse_both(text);
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error.offset, text.find('x'));
  EXPECT_EQ(describe(outcome.error), "expected a value, found 'x' at line 3, column 5");
  const Outcome at_end = parse_both("[1,");
  ASSERT_FALSE(at_end.ok);
  EXPECT_EQ(at_end.error.offset, 3u);
  EXPECT_EQ(describe(at_end.error), "expected a value, found end of input at line 1, column 4");
}

TEST(Json5Reader, FailureLeavesTheOutputUnchanged) {
  // Not empty, so that clearing the output would be noticed as well as storing a part of the new
  // array.
  JsonValue out = JsonArray{1, 2};
  ParseError error;
  // The text fails only after 3 and 4 have been read, so values already parsed must not show up in
  // out.
  EXPECT_FALSE(parse("[3, 4", out, &error));
  EXPECT_EQ(out, JsonValue(JsonArray{1, 2}));
  EXPECT_FALSE(parse("[3, 4", out, nullptr));  // no details wanted
  EXPECT_EQ(out, JsonValue(JsonArray{1, 2}));
  EXPECT_TRUE(parse("[3, 4]", out, nullptr));
  EXPECT_EQ(out, JsonValue(JsonArray{3, 4}));
}

// ---------------------------------------------------------------------------------------------------
// Depth.

std::string nested(std::string_view open, std::size_t depth, std::string_view inner, std::string_view close) {
  // For example, nested("{a:", 2, "7", "}") gives {a:{a:7}}. The reservation is the exact final
  // length, so the loops do not reallocate. A depth of 0 gives inner alone.
  std::string text;
  text.reserve(depth * (open.size() + close.size()) + inner.size());
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(Json5Reader, NestingUpToTheLimitParses) {
  for (const auto& [open, close] : {std::pair{"["sv, "]"sv}, std::pair{"{a:"sv, "}"sv}}) {
    SCOPED_TRACE(std::string(open));
    // The limit is inclusive: kMaxDepth containers around a 7 must parse. The loop below steps
    // into the first element or first member until it meets the 7, counting levels on the way, so
    // a level lost or added by the reader would show.
    const Outcome outcome = parse_both(nested(open, kMaxDepth, "7", close));
    ASSERT_TRUE(outcome.ok) << describe(outcome.error);
    const JsonValue* v = &outcome.value;
    std::size_t depth = 0;
    while (v->is_array() || v->is_object()) {
      v = v->is_array() ? &v->as_array().front() : &v->as_object().begin()->second;
      ++depth;
    }
    EXPECT_EQ(depth, kMaxDepth);
    EXPECT_EQ(*v, JsonValue(7));
    // Empty containers count as levels too.
    EXPECT_TRUE(parse_both(nested(open, kMaxDepth - 1, "[]", close)).ok);
  }
}

TEST(Json5Reader, NestingBeyondTheLimitFailsWhereItBegins) {
  const std::string message = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
  struct DepthCase {
    std::string text;
    std::size_t column;  // of the bracket one level too deep
  };
  // The error points at the bracket that opens level kMaxDepth + 1. Each "[" is one column wide,
  // which puts it in column kMaxDepth + 1; each "{a:" takes three, which puts it in column 3 *
  // kMaxDepth + 1. Arrays and objects share one count, as the row with "{}" inside arrays shows.
  const DepthCase cases[] = {
      {nested("[", kMaxDepth + 1, "", "]"), kMaxDepth + 1},
      {nested("[", kMaxDepth, "{}", "]"), kMaxDepth + 1},
      {nested("{a:", kMaxDepth + 1, "1", "}"), 3 * kMaxDepth + 1},
      {nested("[", kMaxDepth, "[1]", "]"), kMaxDepth + 1},
      {std::string(1'000'000, '['), kMaxDepth + 1},  // unterminated as well: the depth is found first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12) + "... (" + std::to_string(c.text.size()) + " bytes)");
    const Outcome outcome = parse_both(c.text);
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.message, message);
    EXPECT_EQ(outcome.error.line, 1u);
    EXPECT_EQ(outcome.error.column, c.column);
    // The texts are ASCII on a single line, so the byte offset, counted from 0, is one less than
    // the column.
    EXPECT_EQ(outcome.error.offset, c.column - 1);
  }
}

TEST(Json5Reader, DeepValuesBuiltByCodeAreDestroyedWithoutDeepRecursion) {
  // Far deeper than the reader allows; a recursive teardown would run out of stack here.
  constexpr std::size_t kDepth = 1'000'000;
  {
    // Grows a chain of arrays by always appending to the innermost one. The pointer to the new tip
    // stays valid because no array gets a second element, which might move the first. What is
    // tested happens at the closing brace of the block, where root is destroyed.
    JsonValue root = JsonArray{};
    JsonValue* tip = &root;
    for (std::size_t i = 0; i < kDepth; ++i) {
      tip->as_array().emplace_back(JsonArray{});
      tip = &tip->as_array().back();
    }
  }
  {
    JsonValue root = JsonObject{};
    JsonValue* tip = &root;
    for (std::size_t i = 0; i < kDepth; ++i) {
      tip = &tip->as_object().emplace("k", JsonObject{}).first->second;
      // The leaf goes into the new tip before the next round adds k to the same object. The
      // objects between root and the last one therefore hold a small array beside the next level,
      // so teardown meets branches and not just a bare chain.
      tip->as_object().emplace("leaf", JsonArray{1, "x"});
    }
  }
  // Getting here is the result: a stack overflow would have ended the process in one of the two
  // blocks.
  SUCCEED();
}

}  // namespace
}  // namespace tessaly::utils::json5
