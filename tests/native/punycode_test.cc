#include "utils/url/punycode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace tessaly::utils::url {
namespace {

struct Sample {
  std::u32string decoded;
  std::string_view encoded;
};

const std::u32string kArabic =
    U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F";

// RFC 3492 section 7.1 samples (A), (B), (L), (S), everyday labels, and a label longer than 64 code
// points, which takes the other form of the algorithms.
const Sample kSamples[] = {
    {kArabic, "egbpdaj6bu4bxfgehfvwxn"},
    {U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
    {U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
    {U"-> $1.00 <-", "-> $1.00 <--"},
    {U"b\u00FCcher", "bcher-kva"},
    {U"m\u00FCnchen", "mnchen-3ya"},
    {U"\U0001F4A9", "ls8h"},
    {U"", ""},
    {kArabic + U"x" + kArabic + U"x" + kArabic + U"x" + kArabic + U"x\U0001F600",
     "xxxx-u4fbbb9dccceadadada0afff1nggg9dhhh5liii55ajajjhegegegeifhfhfhf9doooxppp7endndndn269473g"},
};

TEST(Punycode, RfcSamplesBothWays) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(std::string(s.encoded));
    std::string encoded;
    ASSERT_TRUE(punycode_encode(s.decoded, encoded));
    EXPECT_EQ(encoded, s.encoded);
    std::u32string decoded;
    ASSERT_TRUE(punycode_decode(s.encoded, decoded));
    EXPECT_EQ(decoded, s.decoded);
  }
}

TEST(Punycode, DecodeRejectsIllFormedInput) {
  for (std::string_view bad : {
           "9",             // a digit that asks for more, then the end
           "ab-!",          // not a base-36 digit
           "a-\xC3\xA9",    // not ASCII
           "99999999999",   // i overflows 32 bits
           "zzzzzzzzzzzz",  // so does w
           "ib9b",          // decodes to U+D800, a surrogate
           "en32g",         // decodes to 0x110000, past U+10FFFF
       }) {
    std::u32string out;
    EXPECT_FALSE(punycode_decode(bad, out)) << bad;
  }
}

TEST(Punycode, EncodeRejectsValuesThatAreNotScalarValues) {
  std::string out;
  EXPECT_FALSE(punycode_encode(U"a\xD800", out));
  EXPECT_FALSE(punycode_encode(std::u32string(1, char32_t{0x110000}), out));
  // 70000 basic code points before one at U+20000: (0x20000 - 0x80) * 70001 does not fit in 32 bits.
  std::u32string wide(70000, U'a');
  wide.push_back(0x20000);
  EXPECT_FALSE(punycode_encode(wide, out));
}

// Random labels, repeated and distinct code points mixed, long ones included: decoding the encoding
// gives the label back. A label of 200000 distinct code points also shows that neither direction is
// quadratic (that would take minutes).
TEST(Punycode, RoundTrip) {
  std::mt19937 random(12345);
  // A code point from first up to first + count - 1.
  const auto pick = [&](char32_t first, std::uint32_t count) {
    return static_cast<char32_t>(first + random() % count);
  };
  std::vector<std::u32string> labels;
  for (int n = 0; n < 300; ++n) {
    std::u32string label;
    const std::size_t length = random() % 64;
    for (std::size_t k = 0; k < length; ++k) {
      switch (random() % 4) {
        case 0: label.push_back(pick(U'a', 26)); break;
        case 1: label.push_back(pick(0xE0, 8)); break;
        case 2: label.push_back(pick(0x4E00, 20000)); break;
        default: label.push_back(pick(0x10000, 0x1000)); break;
      }
    }
    labels.push_back(label);
  }
  std::u32string big;
  for (char32_t c = 0x100; big.size() < 200000; ++c) {
    if (c < 0xD800 || c > 0xDFFF) big.push_back(c % 3 == 0 ? U'x' : c);
  }
  labels.push_back(big);
  for (const std::u32string& label : labels) {
    std::string encoded;
    ASSERT_TRUE(punycode_encode(label, encoded)) << "label of " << label.size() << " code points";
    std::u32string decoded;
    ASSERT_TRUE(punycode_decode(encoded, decoded)) << encoded.substr(0, 80);
    ASSERT_EQ(decoded, label);
  }
}

}  // namespace
}  // namespace tessaly::utils::url
