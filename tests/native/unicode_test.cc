#include "utils/unicode/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tessaly::utils::unicode {
namespace {

struct MappingCase {
  std::string_view input;
  std::string_view lower;
  std::string_view upper;
  std::string_view upper_first;  // upper_first_lower_rest
};

// ASCII cases run the fast path, the others go through the tables; both must agree with the Unicode mappings.
constexpr MappingCase kMappings[] = {
    {"", "", "", ""},
    {"zH", "zh", "ZH", "Zh"},
    {"Hans-2in1_X", "hans-2in1_x", "HANS-2IN1_X", "Hans-2in1_x"},
    {"@[`{", "@[`{", "@[`{", "@[`{"},     // the neighbours of the ASCII letters stay
    {"\u212A", "k", "\u212A", "\u212A"},  // KELVIN SIGN lowercases to k, is its own uppercase
    {"m\u212A", "mk", "M\u212A", "Mk"},
    {"\u0130", "i\u0307", "\u0130", "\u0130"},                // dotted capital I: two code points in lowercase
    {"\u0131d", "\u0131d", "ID", "Id"},                       // dotless i uppercases to I
    {"\u00DFa", "\u00DFa", "SSA", "SSa"},                     // sharp s: full uppercase mapping is two letters
    {"\u01C6x", "\u01C6x", "\u01C4X", "\u01C4x"},             // dz digraph: uppercase, not titlecase
    {"\u017Fq", "\u017Fq", "SQ", "Sq"},                       // long s uppercases to S
    {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2",  // final sigma in context
     "\u039F\u0394\u039F\u03A3", "\u039F\u03B4\u03BF\u03C2"},
    {"H\u00C4NT", "h\u00E4nt", "H\u00C4NT", "H\u00E4nt"},
    {"\U0001F600A", "\U0001F600a", "\U0001F600A", "\U0001F600a"},
};

TEST(Unicode, CaseMappings) {
  for (const auto& c : kMappings) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(to_lower(c.input), c.lower);
    EXPECT_EQ(to_upper(c.input), c.upper);
    EXPECT_EQ(upper_first_lower_rest(c.input), c.upper_first);
  }
}

TEST(Unicode, IllFormedInputBecomesReplacementCharacters) {
  struct Case {
    std::string_view input;
    std::string_view lower;
    std::string_view upper_first;
  };
  const Case cases[] = {
      {"DAR\xFF", "dar\uFFFD", "Dar\uFFFD"},
      {"\xFF"
       "AB",
       "\uFFFD"
       "ab",
       "\uFFFD"
       "ab"},
      {"\xE2\x84", "\uFFFD", "\uFFFD"},                              // a truncated KELVIN SIGN is one maximal subpart
      {"\xC0\x80Q", "\uFFFD\uFFFDq", "\uFFFD\uFFFDq"},               // overlong NUL: two subparts
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xC3\xA4\xC3", "\u00E4\uFFFD", "\u00C4\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(to_lower(c.input), c.lower);
    EXPECT_EQ(upper_first_lower_rest(c.input), c.upper_first);
  }
}

TEST(Unicode, DecodeUtf8) {
  struct Case {
    std::string_view input;
    std::u32string expected;
  };
  const Case cases[] = {
      {"", U""},
      {"a\xC3\xA4\xE2\x84\xAA\xF0\x9F\x98\x80", U"a\u00E4\u212A\U0001F600"},
      {"a\xFF"
       "b",
       U"a\uFFFDb"},
      {"\xF0\x9F\x98", U"\uFFFD"},
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80\x80", U"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(decode_utf8(c.input), c.expected);
  }
}

TEST(Unicode, Alphabetic) {
  struct Case {
    char32_t c;
    bool alphabetic;
  };
  const Case cases[] = {
      {U'a', true},
      {U'Z', true},
      {U'0', false},
      {U'_', false},
      {U'-', false},
      {U'\u00E4', true},
      {U'\u212A', true},
      {U'\u0345', true},   // combining ypogegrammeni is Other_Alphabetic
      {U'\u0301', false},  // combining acute accent is not
      {U'\u0661', false},  // ARABIC-INDIC DIGIT ONE
      {U'\u2160', true},   // ROMAN NUMERAL ONE (letter number)
      {U'\u4E2D', true},
      {U'\uFFFD', false},
      {char32_t{0x110000}, false},
      {char32_t{0xFFFFFFFF}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
    EXPECT_EQ(is_alphabetic(c.c), c.alphabetic);
  }
}

TEST(Unicode, IsAscii) {
  EXPECT_TRUE(is_ascii(""));
  EXPECT_TRUE(is_ascii(std::string_view("\x00\x7F", 2)));
  EXPECT_FALSE(is_ascii("ab\x80"));
  EXPECT_FALSE(is_ascii("\u00E4"));
}

}  // namespace
}  // namespace tessaly::utils::unicode
