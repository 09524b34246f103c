// Qualifier directory names: the validators of each qualifier kind and the analysis of a whole name
// (for example "zh_CN", "en_US-phone-dark", "mcc460_mnc00-vertical", "xxldpi") into its qualifiers.
//
// All functions are pure, never fail and accept any bytes, ill-formed UTF-8 included: a text that is
// not a valid value is simply rejected. Lengths are counted in UTF-8 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::utils::qualifier::utils_impl {

/// The qualifier kinds, in their declaration order (which is also their export order).
enum class QualifierType : std::uint8_t {
  MCC,
  MNC,
  RegionCode,
  Orientation,
  ScreenDensity,
  ColorMode,
  LanguageCode,
  DeviceType,
};

inline constexpr std::array<QualifierType, 8> kQualifierTypes{
    QualifierType::MCC,           QualifierType::MNC,       QualifierType::RegionCode,   QualifierType::Orientation,
    QualifierType::ScreenDensity, QualifierType::ColorMode, QualifierType::LanguageCode, QualifierType::DeviceType,
};

/// The member name of `type` ("MCC", "MNC", "RegionCode", ...); empty for a value outside the enum.
[[nodiscard]] std::string_view qualifier_type_name(QualifierType type) noexcept;

/// One qualifier of a name: the piece exactly as written (case kept) and its kind.
struct Qualifier {
  std::string value;
  QualifierType type;

  friend bool operator==(const Qualifier&, const Qualifier&) = default;
};

/// The qualifiers of a directory name in the order they are written, or an empty list when the
/// name is not a valid qualifier directory name. All or nothing: never a partial list.
[[nodiscard]] std::vector<Qualifier> analyze_qualifier(std::string_view name);

/// "dark" or "light", ignoring case (Unicode lowercase mapping).
[[nodiscard]] bool is_color_mode(std::string_view value);
/// "phone", "tablet", "car", "tv", "2in1" or "wearable", ignoring case.
[[nodiscard]] bool is_device_type(std::string_view value);
/// A two-letter language code, ignoring case: the first character uppercased and the rest
/// lowercased (Unicode mappings) must be in the language table.
[[nodiscard]] bool is_language_code(std::string_view value);
/// Whether `mcc` is a mobile country code.
[[nodiscard]] bool is_mcc(std::uint32_t mcc);
/// "mcc" followed by a country code: the text with every "mcc" removed must read as an unsigned
/// decimal number (see read_unsigned_decimal) that is a mobile country code. "mcc4mcc60" is 460.
[[nodiscard]] bool is_mcc_code(std::string_view value);
/// Whether the network code `mnc` is valid in the country `mcc`. Note the argument order.
[[nodiscard]] bool is_mnc(std::uint32_t mnc, std::uint32_t mcc);
/// "mnc" followed by a network code of the country `mcc`, read as is_mcc_code reads its number.
[[nodiscard]] bool is_mnc_code(std::string_view value, std::uint32_t mcc);
/// "vertical" or "horizontal", ignoring case.
[[nodiscard]] bool is_orientation(std::string_view value);
/// A region code, case-sensitive ("CN", not "cn").
[[nodiscard]] bool is_region_code(std::string_view value);
/// "sdpi", "mdpi", "ldpi", "xldpi", "xxldpi" or "xxxldpi", ignoring case.
[[nodiscard]] bool is_screen_density(std::string_view value);

/// An unsigned decimal number: ASCII digits (leading zeros allowed), optionally after one "+",
/// at most 4294967295. The empty text, a lone sign, a "-" and any other character give nothing.
[[nodiscard]] std::optional<std::uint32_t> read_unsigned_decimal(std::string_view text);

}  // namespace tessaly::utils::qualifier::utils_impl
