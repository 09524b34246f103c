#include "utils/unicode/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "utils/text/utf8.h"

namespace tessaly::utils::unicode {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// `utf8` must be well-formed; ICU would otherwise substitute by its own rules.
icu::UnicodeString to_icu(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string from_icu(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Both mappings work on well-formed text only, so ill-formed input is repaired first.
std::string icu_lower(std::string_view utf8) {
  icu::UnicodeString text = to_icu(text::to_valid_utf8(utf8));
  return from_icu(text.toLower(icu::Locale::getRoot()));
}

std::string icu_upper(std::string_view utf8) {
  icu::UnicodeString text = to_icu(text::to_valid_utf8(utf8));
  return from_icu(text.toUpper(icu::Locale::getRoot()));
}

}  // namespace

bool is_ascii(std::string_view text) noexcept {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::u32string decode_utf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t bad = 0;
    const std::size_t n = text::utf8_sequence_length(utf8, i, &bad);
    if (n == 0) {
      out.push_back(kReplacement);
      i += bad;
      continue;
    }
    // A well-formed sequence: the lead byte's payload bits, then six bits per continuation byte.
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    char32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1Fu) : n == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    out.push_back(c);
    i += n;
  }
  return out;
}

std::string to_lower(std::string_view utf8) {
  if (!is_ascii(utf8)) return icu_lower(utf8);
  std::string out(utf8);
  std::ranges::transform(out, out.begin(), ascii_lower);
  return out;
}

std::string to_upper(std::string_view utf8) {
  if (!is_ascii(utf8)) return icu_upper(utf8);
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
  return to_upper(utf8.substr(0, first)) + to_lower(utf8.substr(first));
}

bool is_alphabetic(char32_t c) noexcept {
  if (c > 0x10FFFF) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

}  // namespace tessaly::utils::unicode
