// Unicode Normalization Form C (UAX #15) over code points, with the Unicode 17.0 tables.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::utils::unicode {

/// Puts `text` into NFC in place: canonical decomposition, canonical ordering, canonical composition.
/// Time linear in the length of the text apart from sorting each run of combining marks.
void to_nfc(std::u32string& text);

/// Whether `text` is in NFC.
[[nodiscard]] bool is_nfc(std::u32string_view text);

}  // namespace tessaly::utils::unicode
