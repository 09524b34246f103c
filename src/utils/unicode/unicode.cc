/*
 * Changes the case of UTF-8 text and converts between UTF-8 and code points. The case functions
 * first test for pure ASCII and then map bytes in place on a copy; other text goes through
 * map_case, which decodes it, looks up each code point and re-encodes the result. Ill-formed input
 * turns into U+FFFD while decoding, so the mapping loop sees only code points. No state is kept
 * between calls.
 */
#include "utils/unicode/unicode.h"

#include <algorithm>

#include "utils/text/utf8.h"

namespace tessaly::utils::unicode {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kCapitalSigma = 0x03A3;

char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Final_Sigma (Unicode 3.13, Table 3-17): the sigma at text[i] is preceded by a cased letter and zero
// or more case-ignorable characters, and is not followed by zero or more case-ignorable characters and
// then a cased letter.
bool is_final_sigma(const std::u32string& text, std::size_t i) {
  std::size_t before = i;
  while (before > 0 && is_case_ignorable(text[before - 1])) --before;
  // Index before is one past the candidate letter, so 0 means that only case-ignorable characters,
  // or nothing, precede the sigma.
  if (before == 0 || !is_cased(text[before - 1])) return false;
  std::size_t after = i + 1;
  while (after < text.size() && is_case_ignorable(text[after])) ++after;
  return after == text.size() || !is_cased(text[after]);
}

std::string map_case(std::string_view utf8, bool lower) {
  // The whole text is decoded up front because the sigma test looks both ways from its position.
  const std::u32string text = decode_utf8(utf8);
  std::string out;
  out.reserve(utf8.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    // Handled ahead of the table lookup, which sees one code point and no context.
    if (lower && c == kCapitalSigma) {
      append_utf8(out, is_final_sigma(text, i) ? 0x03C2 : 0x03C3);
      continue;
    }
    const std::u32string_view mapped = lower ? lowercase_mapping(c) : uppercase_mapping(c);
    // An empty mapping means the code point stands for itself.
    if (mapped.empty()) {
      append_utf8(out, c);
    } else {
      for (char32_t m : mapped) append_utf8(out, m);
    }
  }
  return out;
}

}  // namespace

bool is_ascii(std::string_view text) noexcept {
  // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
  // the cast.
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::u32string decode_utf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t bad = 0;
    const std::size_t n = text::utf8_sequence_length(utf8, i, &bad);
    // Here bad holds the length of the invalid subpart, and skipping it whole yields one U+FFFD
    // for it.
    if (n == 0) {
      out.push_back(kReplacement);
      i += bad;
      continue;
    }
    // A well-formed sequence: the lead byte's payload bits, then six bits per continuation byte.
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    // For E2 82 AC, n is 3: 0xE2 & 0x0F gives 0x2, then 0x82 and 0x20AC after the two continuation
    // bytes.
    char32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1Fu) : n == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    out.push_back(c);
    i += n;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  // Replacing before the length is chosen sends these values to the three-byte branch.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

std::string to_lower(std::string_view utf8) {
  if (!is_ascii(utf8)) return map_case(utf8, true);
  std::string out(utf8);
  std::ranges::transform(out, out.begin(), ascii_lower);
  return out;
}

std::string to_upper(std::string_view utf8) {
  if (!is_ascii(utf8)) return map_case(utf8, false);
  std::string out(utf8);
  std::ranges::transform(out, out.begin(), ascii_upper);
  return out;
}

std::string upper_first_lower_rest(std::string_view utf8) {
  if (utf8.empty()) return {};
  if (is_ascii(utf8)) {
    std::string out(utf8);
    out[0] = ascii_upper(out[0]);
    std::transform(out.begin() + 1, out.end(), out.begin() + 1, ascii_lower);
    return out;
  }
  // The first code point is a well-formed sequence or one maximal invalid subpart (read as U+FFFD).
  std::size_t bad = 0;
  std::size_t first = text::utf8_sequence_length(utf8, 0, &bad);
  if (first == 0) first = bad;
  // The rest is lowered without sight of the first character, so in "ΑΣ" the sigma has no letter
  // before it and becomes σ, where to_lower on the whole text gives ς.
  return to_upper(utf8.substr(0, first)) + to_lower(utf8.substr(first));
}

}  // namespace tessaly::utils::unicode
