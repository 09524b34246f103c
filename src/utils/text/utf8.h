// UTF-8 validation and lossy decoding (invalid sequences become U+FFFD, one per maximal subpart).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly::utils::text {

/// Length of the valid UTF-8 sequence starting at s[i], or 0 when the bytes there do not begin one.
/// On 0, *bad is set to the number of bytes that form the maximal invalid subpart (at least 1).
std::size_t utf8_sequence_length(std::string_view s, std::size_t i, std::size_t* bad) noexcept;

/// Whether every byte of `s` belongs to a well-formed UTF-8 sequence (no surrogates, no overlongs).
bool is_valid_utf8(std::string_view s) noexcept;

/// `s` with every maximal invalid subpart replaced by U+FFFD; `s` itself when it is valid.
std::string to_valid_utf8(std::string_view s);

/// Number of code points in valid UTF-8 text: the bytes that are not continuation bytes.
std::size_t count_code_points(std::string_view s) noexcept;

}  // namespace tessaly::utils::text
