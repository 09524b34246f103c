// Unicode 17.0 case mappings and character properties for UTF-8 text, over the generated tables of
// ucd_tables.h.
//
// Every function accepts arbitrary bytes: ill-formed UTF-8 is read as U+FFFD, one replacement
// character per maximal invalid subpart, so the results are always well-formed UTF-8. Pure-ASCII
// input takes a fast path: for it the Unicode mappings are the ASCII ones.
#pragma once

#include <string>
#include <string_view>

#include "utils/unicode/properties.h"

namespace tessaly::utils::unicode {

/// Whether every byte of `text` is below 0x80 (the empty text is ASCII).
[[nodiscard]] bool is_ascii(std::string_view text) noexcept;

/// The code points of `utf8`, with U+FFFD for each maximal invalid subpart.
[[nodiscard]] std::u32string decode_utf8(std::string_view utf8);

/// `text` as UTF-8; every value that is not a Unicode scalar value becomes U+FFFD.
[[nodiscard]] std::string encode_utf8(std::u32string_view text);

/// Appends `c` as UTF-8 (U+FFFD for a value that is not a Unicode scalar value).
void append_utf8(std::string& out, char32_t c);

/// Full Unicode lowercase mapping of the whole text, language-independent, with the Final_Sigma
/// context of U+03A3, so U+212A KELVIN SIGN gives "k" and U+0130 gives "i" followed by U+0307.
[[nodiscard]] std::string to_lower(std::string_view utf8);

/// Full Unicode uppercase mapping of the whole text, language-independent, so U+00DF gives "SS".
[[nodiscard]] std::string to_upper(std::string_view utf8);

/// The first code point mapped with the full uppercase mapping (not the titlecase one), followed by
/// the rest of the text mapped with the full lowercase mapping as a text of its own. The empty text
/// stays empty. So "zH" gives "Zh" and U+0131 LATIN SMALL LETTER DOTLESS I followed by "D" gives "Id".
[[nodiscard]] std::string upper_first_lower_rest(std::string_view utf8);

}  // namespace tessaly::utils::unicode
