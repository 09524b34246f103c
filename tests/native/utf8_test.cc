// UTF-8 validation: the word-at-a-time validator against a byte-at-a-time reference built from
// utf8_sequence_length, on every sequence of up to three bytes, on every four-byte lead with its
// edge values, and on mixed texts placed at every offset across the 16-byte steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "utils/text/utf8.h"

namespace {

using tessaly::utils::text::is_valid_utf8;
using tessaly::utils::text::to_valid_utf8;
using tessaly::utils::text::utf8_sequence_length;

/// One sequence at a time, the definition of well-formed UTF-8 that the validator must match.
bool reference_valid(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t bad = 0;
    const std::size_t n = utf8_sequence_length(s, i, &bad);
    // Zero means that no well-formed sequence starts at i. Any other length moves i forward, so
    // the loop ends, and an empty text counts as valid.
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// About 16.8 million texts, all shorter than one 16-byte step; longer texts are left to the mixed
// test below. The bytes are printed as decimal numbers on a mismatch.
TEST(Utf8Validation, EverySequenceOfUpToThreeBytes) {
  std::string text(3, '\0');
  for (int a = 0; a < 256; ++a) {
    text.assign(1, static_cast<char>(a));
    ASSERT_EQ(is_valid_utf8(text), reference_valid(text)) << a;
    for (int b = 0; b < 256; ++b) {
      text.assign({static_cast<char>(a), static_cast<char>(b)});
      ASSERT_EQ(is_valid_utf8(text), reference_valid(text)) << a << ' ' << b;
      for (int c = 0; c < 256; ++c) {
        text.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
        ASSERT_EQ(is_valid_utf8(text), reference_valid(text)) << a << ' ' << b << ' ' << c;
      }
    }
  }
}

TEST(Utf8Validation, FourByteLeadsWithTheirEdgeValues) {
  // The values sit on both sides of the limits for a following byte: 80 to BF in general, from 90
  // after F0, and up to 8F after F4. Leads from F5 on must be refused whatever follows.
  const std::vector<int> edges = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  for (int a = 0xF0; a <= 0xFF; ++a) {
    for (int b : edges) {
      for (int c : edges) {
        for (int d : edges) {
          const std::string text{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                                 static_cast<char>(d)};
          ASSERT_EQ(is_valid_utf8(text), reference_valid(text)) << a << ' ' << b << ' ' << c << ' ' << d;
        }
      }
    }
  }
}

TEST(Utf8Validation, MixedTextsAtEveryOffsetAndCutAnywhere) {
  // Well-formed pieces, some at the limits: ED 9F BF is the last code point before the surrogates
  // and E0 A0 80 the lowest that needs three bytes. EF BF BD is U+FFFD itself, which to_valid_utf8
  // has to leave alone.
  const std::vector<std::string> pieces = {"a",
                                           "plain ascii text ",
                                           "\xC3\xA9",
                                           "\xE4\xB8\xAD",
                                           "\xF0\x9F\x98\x80",
                                           "\xED\x9F\xBF",
                                           "\xE0\xA0\x80",
                                           "\xEF\xBF\xBD",
                                           "\x7F",
                                           "\n\"k\":"};
  const std::vector<std::string> broken = {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xE0\x80\x80", "\xF4\x90\x80\x80",
                                           "\xC3", "\xE4\xB8", "\xF0\x9F\x98", "\xFF",         "\xC2\x41"};
  std::mt19937 random(20261221);
  for (int round = 0; round < 4000; ++round) {
    std::string text(random() % 40, 'x');  // an offset before the interesting part
    const int count = 1 + static_cast<int>(random() % 24);
    for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
    // The broken bytes can land inside a multi-byte character or at the very end. The checks below
    // ask for agreement, not for refusal, because a cut may fall before them.
    if (round % 3 == 0) text.insert(random() % (text.size() + 1), broken[random() % broken.size()]);
    // A cut can split a character, so rounds without broken bytes test truncated endings too. The
    // first cut is the empty text.
    for (std::size_t cut = 0; cut <= text.size(); cut += 1 + random() % 5) {
      const std::string_view part = std::string_view(text).substr(0, cut);
      ASSERT_EQ(is_valid_utf8(part), reference_valid(part)) << round << ' ' << cut;
      // Ties the repair function to the validator: valid text must come back unchanged, and
      // malformed text must come back different.
      ASSERT_EQ(is_valid_utf8(part), to_valid_utf8(part) == part) << round << ' ' << cut;
    }
  }
}

}  // namespace
