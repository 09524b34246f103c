// Unicode case mappings and character properties over ICU, for UTF-8 text.
//
// Every function accepts arbitrary bytes: ill-formed UTF-8 is read as U+FFFD, one replacement
// character per maximal invalid subpart, so the results are always well-formed UTF-8. Pure-ASCII
// input never reaches ICU: for it the Unicode mappings are the ASCII ones.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::utils::unicode {

/// Whether every byte of `text` is below 0x80 (the empty text is ASCII).
[[nodiscard]] bool is_ascii(std::string_view text) noexcept;

/// The code points of `utf8`, with U+FFFD for each maximal invalid subpart.
[[nodiscard]] std::u32string decode_utf8(std::string_view utf8);

/// Full Unicode lowercase mapping of the whole text, language-independent (root locale), so
/// U+212A KELVIN SIGN gives "k" and U+0130 gives "i" followed by U+0307.
[[nodiscard]] std::string to_lower(std::string_view utf8);

/// Full Unicode uppercase mapping of the whole text (root locale), so U+00DF gives "SS".
[[nodiscard]] std::string to_upper(std::string_view utf8);

/// The first code point mapped with the full uppercase mapping (not the titlecase one), followed by
/// the rest of the text mapped with the full lowercase mapping as a text of its own. The empty text
/// stays empty. So "zH" gives "Zh" and U+0131 LATIN SMALL LETTER DOTLESS I followed by "D" gives "Id".
[[nodiscard]] std::string upper_first_lower_rest(std::string_view utf8);

/// Whether `c` has the Unicode property Alphabetic; false for anything that is not a code point.
[[nodiscard]] bool is_alphabetic(char32_t c) noexcept;

}  // namespace tessaly::utils::unicode
