// Punycode (RFC 3492) for the labels of internationalised domain names, in time O(n log n) in the
// length of the label in both directions (the textbook loops are quadratic).
#pragma once

#include <string>
#include <string_view>

namespace tessaly::utils::url {

/// Decodes the Punycode text `input` (the part of a label after "xn--") into `out`. False, with `out`
/// unspecified, when `input` holds a byte that is not ASCII, is ill-formed, overflows 32 bits, or
/// decodes to a value that is not a Unicode scalar value.
[[nodiscard]] bool punycode_decode(std::string_view input, std::u32string& out);

/// Appends the Punycode form of `input` (without "xn--") to `out`. False when a value of the
/// algorithm overflows 32 bits (labels of many thousands of code points) or `input` holds a value
/// that is not a Unicode scalar value.
[[nodiscard]] bool punycode_encode(std::u32string_view input, std::string& out);

}  // namespace tessaly::utils::url
