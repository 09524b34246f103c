/*
 * Binary searches over the generated tables, which must stay sorted by code point, or by first and
 * then second for compositions. A miss gives an empty view or 0.
 */
#include "utils/unicode/properties.h"

#include <algorithm>
#include <array>

namespace tessaly::utils::unicode {
namespace {

template <std::size_t N>
std::u32string_view find_mapping(const std::array<ucd::MappingEntry, N>& list, char32_t c) noexcept {
  const auto it = std::ranges::lower_bound(list, c, {}, &ucd::MappingEntry::code_point);
  // lower_bound stops at the first entry not below c, which may belong to a later code point.
  if (it == list.end() || it->code_point != c) return {};
  // The low five bits hold the length, at most 31, and the rest the pool offset: 67 means offset
  // 2, length 3. The view points into the pool, nothing is copied.
  return {ucd::kPool.data() + (it->value >> 5), it->value & 31u};
}

}  // namespace

std::u32string_view idna_mapping(char32_t c) noexcept { return find_mapping(ucd::kIdnaMapping, c); }
std::u32string_view canonical_decomposition(char32_t c) noexcept { return find_mapping(ucd::kDecomposition, c); }
std::u32string_view lowercase_mapping(char32_t c) noexcept { return find_mapping(ucd::kLowercase, c); }
std::u32string_view uppercase_mapping(char32_t c) noexcept { return find_mapping(ucd::kUppercase, c); }

char32_t compose_pair(char32_t first, char32_t second) noexcept {
  const auto less = [](const ucd::CompositionEntry& e, std::pair<char32_t, char32_t> key) {
    return e.first != key.first ? e.first < key.first : e.second < key.second;
  };
  const auto it = std::lower_bound(ucd::kCompositions.begin(), ucd::kCompositions.end(),
                                   std::pair<char32_t, char32_t>{first, second}, less);
  if (it == ucd::kCompositions.end() || it->first != first || it->second != second) return 0;
  return it->composite;
}

}  // namespace tessaly::utils::unicode
