// UTS #46 (Unicode IDNA Compatibility Processing) ToASCII as the URL Standard's domain to ASCII uses it,
// over the Unicode 17.0 tables of utils/unicode.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::utils::url {

/// https://www.unicode.org/reports/tr46/#ToASCII with CheckHyphens false, CheckBidi true, CheckJoiners
/// true, UseSTD3ASCIIRules false, Transitional_Processing false, VerifyDnsLength false and
/// IgnoreInvalidPunycode false. `domain` is valid UTF-8. nullopt when processing records an error.
/// Time O(n log n) in the length of the domain.
[[nodiscard]] std::optional<std::string> uts46_to_ascii(std::string_view domain);

}  // namespace tessaly::utils::url
