// Property fuzzer for the qualifier analysis. For any name the analysis must:
// - give the same list when asked twice;
// - give values that are pieces of the name (cut at "-" and "_"), in the order they are written;
// - give values that each pass the validator of their kind again (an MNC with the country of the MCC
//   before it; a language entry is a language code or a 3-4 letter alphabetic script/language piece);
// - keep the grammar: MCC only first and followed by its MNC, locale entries before the ordered kinds,
//   and orientation, device type, colour mode, screen density at most once each and in that order.
// Every validator also runs on the raw bytes, which must never fail.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "utils/qualifier/utils_impl/utils_impl.h"
#include "utils/unicode/unicode.h"

namespace q = tessaly::utils::qualifier::utils_impl;
namespace unicode = tessaly::utils::unicode;

namespace {

std::string_view g_name;

[[noreturn]] void fail(const char* what, std::string_view value = {}) {
  std::fprintf(stderr, "qualifier: %s (name of %zu bytes)\n", what, g_name.size());
  if (!value.empty()) std::fprintf(stderr, "  value: %.*s\n", static_cast<int>(value.size()), value.data());
  std::abort();
}

bool is_script_or_long_language(std::string_view value) {
  if (value.size() != 3 && value.size() != 4) return false;
  for (const char32_t c : unicode::decode_utf8(value)) {
    if (!unicode::is_alphabetic(c)) return false;
  }
  return true;
}

// The MCC number of a value that passed is_mcc_code: the text without its "mcc"s, read as decimal.
std::uint32_t country_of(std::string_view mcc) {
  std::string rest;
  for (std::size_t i = 0; i < mcc.size();) {
    if (mcc.compare(i, 3, "mcc") == 0) {
      i += 3;
    } else {
      rest += mcc[i++];
    }
  }
  const auto number = q::read_unsigned_decimal(rest);
  if (!number) fail("MCC value whose number cannot be read", mcc);
  return *number;
}

// Rank of the ordered kinds; 0 for the locale kinds.
int rank(q::QualifierType type) {
  switch (type) {
    case q::QualifierType::Orientation: return 1;
    case q::QualifierType::DeviceType: return 2;
    case q::QualifierType::ColorMode: return 3;
    case q::QualifierType::ScreenDensity: return 4;
    default: return 0;
  }
}

void check_analysis(std::string_view name, const std::vector<q::Qualifier>& entries) {
  std::size_t search_from = 0;
  int last_rank = 0;
  std::uint32_t country = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const q::Qualifier& e = entries[i];
    const std::string_view value = e.value;
    if (value.empty()) fail("empty value");
    if (value.find_first_of("-_") != std::string_view::npos) fail("value holds a separator", value);

    // A piece of the name: found at or after the previous piece, between separators or the ends.
    std::size_t at = name.find(value, search_from);
    while (at != std::string_view::npos) {
      const bool starts = at == 0 || name[at - 1] == '-' || name[at - 1] == '_';
      const std::size_t end = at + value.size();
      const bool ends = end == name.size() || name[end] == '-' || name[end] == '_';
      if (starts && ends) break;
      at = name.find(value, at + 1);
    }
    if (at == std::string_view::npos) fail("value is not a piece of the name, in order", value);
    search_from = at + value.size();

    bool valid = false;
    switch (e.type) {
      case q::QualifierType::MCC:
        if (i != 0) fail("MCC not first", value);
        valid = q::is_mcc_code(value);
        if (valid) country = country_of(value);
        break;
      case q::QualifierType::MNC:
        if (i != 1 || entries[0].type != q::QualifierType::MCC) fail("MNC not right after the MCC", value);
        valid = q::is_mnc_code(value, country);
        break;
      case q::QualifierType::RegionCode: valid = q::is_region_code(value); break;
      case q::QualifierType::LanguageCode:
        valid = q::is_language_code(value) || is_script_or_long_language(value);
        break;
      case q::QualifierType::Orientation: valid = q::is_orientation(value); break;
      case q::QualifierType::DeviceType: valid = q::is_device_type(value); break;
      case q::QualifierType::ColorMode: valid = q::is_color_mode(value); break;
      case q::QualifierType::ScreenDensity: valid = q::is_screen_density(value); break;
      default: fail("kind outside the enum", value);
    }
    if (!valid) fail("value does not pass its kind's validator", value);
    if (q::qualifier_type_name(e.type).empty()) fail("kind without a name", value);
    if (e.type == q::QualifierType::MCC && (entries.size() < 2 || entries[1].type != q::QualifierType::MNC)) {
      fail("MCC without its MNC", value);
    }

    const int r = rank(e.type);
    if (r == 0 && last_rank != 0) fail("locale entry after an ordered kind", value);
    if (r != 0 && r <= last_rank) fail("ordered kind repeated or out of order", value);
    if (r != 0) last_rank = r;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  g_name = name;

  const std::vector<q::Qualifier> entries = q::analyze_qualifier(name);
  if (q::analyze_qualifier(name) != entries) fail("the analysis is not deterministic");
  check_analysis(name, entries);

  // The validators on the raw bytes: any answer is fine, failing is not.
  std::uint32_t number = 0;
  std::memcpy(&number, data, size < sizeof number ? size : sizeof number);
  (void)q::is_color_mode(name);
  (void)q::is_device_type(name);
  (void)q::is_language_code(name);
  (void)q::is_mcc(number);
  (void)q::is_mcc_code(name);
  (void)q::is_mnc(number & 0x3ff, number >> 22);
  (void)q::is_mnc_code(name, number >> 22);
  (void)q::is_orientation(name);
  (void)q::is_region_code(name);
  (void)q::is_screen_density(name);
  const auto read = q::read_unsigned_decimal(name);
  if (read && (name.empty() || name.front() == '-')) fail("a number read from a text with a leading '-'");
  return 0;
}
