#include "utils/unicode/normalize.h"

#include <algorithm>

#include "utils/unicode/properties.h"

namespace tessaly::utils::unicode {
namespace {

// https://www.unicode.org/versions/latest/ch03.pdf, 3.12 Conjoining Jamo Behavior.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

void append_decomposition(std::u32string& out, char32_t c) {
  if (c >= kSBase && c < kSBase + kSCount) {
    // A Hangul syllable decomposes into L V or L V T.
    const char32_t s = c - kSBase;
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    if (const char32_t t = s % kTCount; t != 0) out.push_back(kTBase + t);
    return;
  }
  const std::u32string_view parts = canonical_decomposition(c);
  if (parts.empty()) {
    out.push_back(c);
  } else {
    out.append(parts);
  }
}

char32_t compose(char32_t first, char32_t second) noexcept {
  // L + V gives an LV syllable; LV + T gives an LVT syllable.
  if (first >= kLBase && first < kLBase + kLCount && second >= kVBase && second < kVBase + kVCount) {
    return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
  }
  if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 && second > kTBase &&
      second < kTBase + kTCount) {
    return first + (second - kTBase);
  }
  return compose_pair(first, second);
}

}  // namespace

void to_nfc(std::u32string& text) {
  if (std::ranges::all_of(text, is_nfc_inert)) return;
  // Canonical decomposition.
  std::u32string work;
  work.reserve(text.size() + 8);
  for (char32_t c : text) append_decomposition(work, c);
  // Canonical ordering: every run of non-starters sorted stably by combining class.
  for (std::size_t i = 0; i < work.size();) {
    if (combining_class(work[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < work.size() && combining_class(work[end]) != 0) ++end;
    if (end - i > 1) {
      std::stable_sort(work.begin() + static_cast<std::ptrdiff_t>(i), work.begin() + static_cast<std::ptrdiff_t>(end),
                       [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); });
    }
    i = end;
  }
  // Canonical composition: each character composes with the last starter unless a character between
  // them blocks it (has a combining class of zero or at least its own).
  std::size_t starter = std::u32string::npos;
  unsigned last_class = 0;
  std::size_t out = 0;
  for (std::size_t i = 0; i < work.size(); ++i) {
    const char32_t c = work[i];
    const unsigned cc = combining_class(c);
    if (starter != std::u32string::npos && (last_class < cc || (last_class == 0 && out == starter + 1))) {
      if (const char32_t composite = compose(work[starter], c); composite != 0) {
        work[starter] = composite;
        continue;
      }
    }
    if (cc == 0) starter = out;
    last_class = cc;
    work[out++] = c;
  }
  work.resize(out);
  text = std::move(work);
}

bool is_nfc(std::u32string_view text) {
  if (std::ranges::all_of(text, is_nfc_inert)) return true;
  std::u32string copy(text);
  to_nfc(copy);
  return copy == text;
}

}  // namespace tessaly::utils::unicode
