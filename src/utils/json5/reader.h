// JSON5 reader: one value in the JSON5 format (https://spec.json5.org/) to a JsonValue, with an
// explicit stack instead of recursion and errors as values carrying byte offset and line:column.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "utils/json/json_value.h"

namespace tessaly::utils::json5 {

/// Why and where a text is not JSON5.
struct ParseError {
  std::string message;     // what is wrong, e.g. "invalid character 'x'"
  std::size_t offset = 0;  // byte offset of the offending character (the text's length at its end)
  std::size_t line = 0;    // 1-based; LF, CR, CR LF, U+2028 and U+2029 end a line
  std::size_t column = 0;  // 1-based, in code points
};

/// Arrays and objects may nest this deep; one more level makes the text invalid. This bounds the
/// depth of every JsonValue the reader yields, and so the recursion of whoever walks it later.
inline constexpr std::size_t kMaxDepth = 2048;

/// The text as a JsonValue, or nothing when it is not exactly one JSON5 value (white space and
/// comments around it allowed) or is not valid UTF-8.
///
/// Values: integers without ".", "e" or "E" (and hexadecimal ones) are int64 and must fit; a
/// hexadecimal literal may not carry a sign nor exceed 0xFFFFFFFF; other numbers are doubles, and
/// NaN, +-Infinity and literals too large for a double are null; "-0" is the integer 0 and "-0.0"
/// the double negative zero. A later duplicate member replaces the earlier one. A \u escape of a
/// surrogate that is not part of a pair becomes U+FFFD in strings; the two escapes of a pair may be
/// separated by line continuations. In member names written without quotes every escape must itself
/// be a character allowed there, so no surrogate may be escaped.
[[nodiscard]] std::optional<json::JsonValue> parse(std::string_view text);

/// As above. On success stores the value in `out` and returns true. On failure returns false, leaves
/// `out` unchanged and, when `error` is not null, fills it in.
[[nodiscard]] bool parse(std::string_view text, json::JsonValue& out, ParseError* error);

/// "<message> at line <line>, column <column>", e.g. "invalid character 'x' at line 3, column 7".
std::string describe(const ParseError& e);

}  // namespace tessaly::utils::json5
