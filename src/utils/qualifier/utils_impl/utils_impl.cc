#include "utils/qualifier/utils_impl/utils_impl.h"

#include <algorithm>
#include <span>

#include "utils/qualifier/language_code/language_code.h"
#include "utils/unicode/unicode.h"

namespace tessaly::utils::qualifier::utils_impl {
namespace {

// Word lists of the kinds compared after lowercasing, each sorted in byte order.
constexpr auto kColorModes = std::to_array<std::string_view>({"dark", "light"});
constexpr auto kDeviceTypes = std::to_array<std::string_view>({"2in1", "car", "phone", "tablet", "tv", "wearable"});
constexpr auto kOrientations = std::to_array<std::string_view>({"horizontal", "vertical"});
constexpr auto kScreenDensities =
    std::to_array<std::string_view>({"ldpi", "mdpi", "sdpi", "xldpi", "xxldpi", "xxxldpi"});

static_assert(std::ranges::is_sorted(kColorModes) && std::ranges::is_sorted(kDeviceTypes) &&
              std::ranges::is_sorted(kOrientations) && std::ranges::is_sorted(kScreenDensities));

bool lowercase_in(std::string_view value, std::span<const std::string_view> words) {
  return std::ranges::binary_search(words, unicode::to_lower(value));
}

bool is_ascii_letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether every character has the property Alphabetic. Among ASCII characters exactly the letters
// have it, so ASCII text needs no decoding.
bool all_alphabetic(std::string_view text) {
  if (unicode::is_ascii(text)) return std::ranges::all_of(text, is_ascii_letter);
  return std::ranges::all_of(unicode::decode_utf8(text), unicode::is_alphabetic);
}

// `text` with every occurrence of `word` removed, scanning left to right without overlaps.
std::string remove_all(std::string_view text, std::string_view word) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i).starts_with(word)) {
      i += word.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// The number of a code written as `prefix` followed by digits ("mcc460", "mnc00"): the text must
// be at least 3 bytes long and begin with the prefix; the number is what remains once every
// occurrence of the prefix is removed.
std::optional<std::uint32_t> prefixed_number(std::string_view value, std::string_view prefix) {
  if (value.size() < 3 || !value.starts_with(prefix)) return std::nullopt;
  return read_unsigned_decimal(remove_all(value, prefix));
}

std::vector<std::string_view> split(std::string_view text, char separator, bool keep_empty) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    const std::string_view piece =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (keep_empty || !piece.empty()) pieces.push_back(piece);
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

// How far a name has got: after a locale part, then after each of the four ordered kinds.
enum class Position : std::uint8_t { Start, Locale, Orientation, DeviceType, ColorMode, ScreenDensity };

class Analysis {
 public:
  std::vector<Qualifier> run(std::string_view name) {
    const std::vector<std::string_view> parts = split(name, '-', false);
    if (parts.empty()) return {};
    if (!first_part(parts.front())) return {};
    for (std::size_t i = 1; i < parts.size(); ++i) {
      if (!later_part(parts[i])) return {};
    }
    return std::move(result_);
  }

 private:
  void append(std::string_view value, QualifierType type) { result_.push_back({std::string(value), type}); }

  bool first_part(std::string_view part) {
    if (part.find('_') != std::string_view::npos) {
      const bool mcc_mnc = part.size() >= 3 && part.starts_with("mcc") && part.find("_mnc") != std::string_view::npos;
      if (!(mcc_mnc ? mcc_mnc_part(part) : underscore_part(part))) return false;
      position_ = Position::Locale;
      return true;
    }
    if (is_language_code(part)) {
      append(part, QualifierType::LanguageCode);
      position_ = Position::Locale;
      return true;
    }
    if (is_region_code(part)) {
      append(part, QualifierType::RegionCode);
      position_ = Position::Locale;
      return true;
    }
    return ordered_part(part);
  }

  bool later_part(std::string_view part) {
    if (part.find('_') == std::string_view::npos) return ordered_part(part);
    // A locale part may not follow an orientation, device type, colour mode or density.
    if (position_ > Position::Locale) return false;
    if (!underscore_part(part)) return false;
    position_ = Position::Locale;
    return true;
  }

  // "mcc<country>_mnc<network>", optionally followed by "_" and an underscore part. The network
  // code is always the second piece.
  bool mcc_mnc_part(std::string_view part) {
    const std::vector<std::string_view> pieces = split(part, '_', true);
    const std::string_view mcc = pieces[0];
    const std::optional<std::uint32_t> country = prefixed_number(mcc, "mcc");
    if (!country || !language_code::is_mcc(*country)) return false;
    append(mcc, QualifierType::MCC);
    if (!is_mnc_code(pieces[1], *country)) return false;
    append(pieces[1], QualifierType::MNC);
    if (pieces.size() == 2) return true;
    // The third and all following pieces, joined again with "_": the text after the second "_".
    const std::size_t rest = mcc.size() + 1 + pieces[1].size() + 1;
    return underscore_part(part.substr(rest));
  }

  // Language, script and region pieces joined by "_", as in zh_Hans_CN.
  bool underscore_part(std::string_view part) {
    const std::size_t mark = result_.size();
    for (const std::string_view piece : split(part, '_', false)) {
      if (piece.size() == 2 && is_language_code(piece)) {
        append(piece, QualifierType::LanguageCode);
      } else if (is_region_code(piece)) {
        append(piece, QualifierType::RegionCode);
      } else if ((piece.size() == 3 || piece.size() == 4) && all_alphabetic(piece)) {
        // A script such as Hans or a three-letter language code; not looked up.
        append(piece, QualifierType::LanguageCode);
      } else if (is_language_code(piece)) {
        append(piece, QualifierType::LanguageCode);
      } else {
        result_.resize(mark);
        return false;
      }
    }
    return true;
  }

  // Orientation, device type, colour mode and screen density: each at most once, in that order.
  bool ordered_part(std::string_view part) {
    struct Kind {
      QualifierType type;
      Position position;  // reached by this kind; a kind may come only before it is reached
      bool (*test)(std::string_view);
    };
    static constexpr std::array<Kind, 4> kOrdered{{
        {QualifierType::Orientation, Position::Orientation, is_orientation},
        {QualifierType::DeviceType, Position::DeviceType, is_device_type},
        {QualifierType::ColorMode, Position::ColorMode, is_color_mode},
        {QualifierType::ScreenDensity, Position::ScreenDensity, is_screen_density},
    }};
    for (const Kind& kind : kOrdered) {
      if (position_ >= kind.position || !kind.test(part)) continue;
      append(part, kind.type);
      position_ = kind.position;
      return true;
    }
    return false;
  }

  std::vector<Qualifier> result_;
  Position position_ = Position::Start;
};

}  // namespace

std::string_view qualifier_type_name(QualifierType type) noexcept {
  switch (type) {
    case QualifierType::MCC: return "MCC";
    case QualifierType::MNC: return "MNC";
    case QualifierType::RegionCode: return "RegionCode";
    case QualifierType::Orientation: return "Orientation";
    case QualifierType::ScreenDensity: return "ScreenDensity";
    case QualifierType::ColorMode: return "ColorMode";
    case QualifierType::LanguageCode: return "LanguageCode";
    case QualifierType::DeviceType: return "DeviceType";
  }
  return {};
}

std::vector<Qualifier> analyze_qualifier(std::string_view name) { return Analysis{}.run(name); }

bool is_color_mode(std::string_view value) { return lowercase_in(value, kColorModes); }

bool is_device_type(std::string_view value) { return lowercase_in(value, kDeviceTypes); }

bool is_language_code(std::string_view value) {
  // ASCII text keeps its length under the case mappings, so only two bytes can match. Other text
  // may shrink (U+0131 U+212A maps to "Ik") and is always mapped.
  if (unicode::is_ascii(value) && value.size() != 2) return false;
  return language_code::is_language(unicode::upper_first_lower_rest(value));
}

bool is_mcc(std::uint32_t mcc) { return language_code::is_mcc(mcc); }

bool is_mcc_code(std::string_view value) {
  const std::optional<std::uint32_t> mcc = prefixed_number(value, "mcc");
  return mcc && language_code::is_mcc(*mcc);
}

bool is_mnc(std::uint32_t mnc, std::uint32_t mcc) { return language_code::is_mnc(mnc, mcc); }

bool is_mnc_code(std::string_view value, std::uint32_t mcc) {
  const std::optional<std::uint32_t> mnc = prefixed_number(value, "mnc");
  return mnc && language_code::is_mnc(*mnc, mcc);
}

bool is_orientation(std::string_view value) { return lowercase_in(value, kOrientations); }

bool is_region_code(std::string_view value) { return language_code::is_region(value); }

bool is_screen_density(std::string_view value) { return lowercase_in(value, kScreenDensities); }

std::optional<std::uint32_t> read_unsigned_decimal(std::string_view text) {
  if (text.size() > 1 && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace tessaly::utils::qualifier::utils_impl
