// Unicode 17.0 character properties of single code points, read from the generated tables.
//
// Every lookup accepts any char32_t: values above U+10FFFF have the properties of an unassigned code
// point (General_Category Cn, UTS #46 status disallowed, no mapping).
#pragma once

#include <cstdint>
#include <string_view>

#include "utils/unicode/ucd_tables.h"

namespace tessaly::utils::unicode {

using ucd::BidiClass;
using ucd::GeneralCategory;
using ucd::IdnaStatus;
using ucd::JoiningType;

/// The packed property record of `c` (bit fields in ucd_tables.h).
[[nodiscard]] inline std::uint32_t property_record(char32_t c) noexcept {
  if (c > 0x10FFFF) c = 0x10FFFF;  // a noncharacter: unassigned, disallowed, no mapping
  const std::uint32_t block = ucd::kStage1[c >> ucd::kBlockShift];
  return ucd::kRecords[ucd::kStage2[block * ucd::kBlockSize + (c & (ucd::kBlockSize - 1))]];
}

[[nodiscard]] inline std::uint32_t field(std::uint32_t record, unsigned shift, std::uint32_t mask) noexcept {
  return (record >> shift) & mask;
}

[[nodiscard]] inline GeneralCategory general_category(char32_t c) noexcept {
  return static_cast<GeneralCategory>(field(property_record(c), ucd::kGcShift, ucd::kGcMask));
}

[[nodiscard]] inline IdnaStatus idna_status(char32_t c) noexcept {
  return static_cast<IdnaStatus>(field(property_record(c), ucd::kIdnaShift, ucd::kIdnaMask));
}

[[nodiscard]] inline BidiClass bidi_class(char32_t c) noexcept {
  return static_cast<BidiClass>(field(property_record(c), ucd::kBidiShift, ucd::kBidiMask));
}

[[nodiscard]] inline JoiningType joining_type(char32_t c) noexcept {
  return static_cast<JoiningType>(field(property_record(c), ucd::kJoiningShift, ucd::kJoiningMask));
}

/// Canonical_Combining_Class (0 for starters).
[[nodiscard]] inline unsigned combining_class(char32_t c) noexcept {
  return field(property_record(c), ucd::kCccShift, ucd::kCccMask);
}

/// Whether `c` has the Unicode property Alphabetic; false for anything that is not a code point.
[[nodiscard]] inline bool is_alphabetic(char32_t c) noexcept {
  return c <= 0x10FFFF && field(property_record(c), ucd::kAlphabeticShift, ucd::kAlphabeticMask) != 0;
}

[[nodiscard]] inline bool is_cased(char32_t c) noexcept {
  return field(property_record(c), ucd::kCasedShift, ucd::kCasedMask) != 0;
}

[[nodiscard]] inline bool is_case_ignorable(char32_t c) noexcept {
  return field(property_record(c), ucd::kCaseIgnorableShift, ucd::kCaseIgnorableMask) != 0;
}

/// Whether text made only of code points like `c` is in NFC already: `c` is a starter that NFC keeps and
/// that never composes with the code point before it.
[[nodiscard]] inline bool is_nfc_inert(char32_t c) noexcept {
  return field(property_record(c), ucd::kNfcInertShift, ucd::kNfcInertMask) != 0;
}

/// Whether the General_Category of `c` is Mark (Mn, Mc or Me).
[[nodiscard]] inline bool is_mark(char32_t c) noexcept {
  const GeneralCategory gc = general_category(c);
  return gc == GeneralCategory::Mn || gc == GeneralCategory::Mc || gc == GeneralCategory::Me;
}

/// The UTS #46 mapping of a code point whose status is Mapped; empty for any other.
[[nodiscard]] std::u32string_view idna_mapping(char32_t c) noexcept;

/// The full canonical decomposition of `c`, Hangul syllables excluded; empty when `c` has none.
[[nodiscard]] std::u32string_view canonical_decomposition(char32_t c) noexcept;

/// The full lowercase and uppercase mappings of `c` without context (SpecialCasing.txt's unconditional
/// entries over UnicodeData.txt); empty when `c` maps to itself.
[[nodiscard]] std::u32string_view lowercase_mapping(char32_t c) noexcept;
[[nodiscard]] std::u32string_view uppercase_mapping(char32_t c) noexcept;

/// The primary composite of `first` followed by `second`, Hangul excluded, or 0 when there is none.
[[nodiscard]] char32_t compose_pair(char32_t first, char32_t second) noexcept;

}  // namespace tessaly::utils::unicode
