// The entries of one element file packed for the JavaScript class that presents them: every token text
// back to back in one string, and a fixed row of numbers per entry that locates its texts in that string
// and carries its positions in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "references/element_json_file_reference/entry_search.h"

namespace tessaly::references::element_json_file_reference {

/// The numbers of one entry, in this order. Text offsets count UTF-16 code units of the packed texts;
/// positions count code points of the file's text.
enum PackedField : std::uint32_t {
  kTypeBegin,  ///< the element type token (shared by the entries of one group)
  kTypeEnd,
  kNameBegin,  ///< the name token as written
  kNameEnd,
  kValueBegin,  ///< the value token as written
  kValueEnd,
  kQuotes,     ///< which quotation marks stripping removes: bits kTypeOpen ... kValueClose
  kNameStart,  ///< positions of the tokens in the file
  kNameStop,
  kValueStart,
  kValueStop,
  kPackedFields,  ///< numbers per entry
};

/// Bits of kQuotes: an opening quotation mark that stripping removes, and a closing one.
inline constexpr std::uint32_t kTypeOpen = 1, kTypeClose = 2, kNameOpen = 4, kNameClose = 8, kValueOpen = 16,
                               kValueClose = 32;

struct PackedEntries {
  /// Whether the texts need two bytes per code unit; otherwise every text is ASCII.
  bool wide = false;
  std::string narrow;    ///< the texts when !wide: ASCII bytes
  std::u16string utf16;  ///< the texts when wide: UTF-16, invalid UTF-8 decoded as U+FFFD per maximal subpart
  std::vector<std::uint32_t> fields;  ///< kPackedFields numbers per entry

  std::size_t size() const noexcept { return fields.size() / kPackedFields; }
};

/// Packs `entries` in order. Each token is decoded on its own, as a separate string of it would be; a
/// run of entries with the same element type text stores that text once. Texts of 4 GiB or more in
/// UTF-16 code units cannot be packed: the caller never has such (files are bounded far below that).
PackedEntries pack_entries(const std::vector<EntryView>& entries);
PackedEntries pack_entries(const std::vector<Entry>& entries);

}  // namespace tessaly::references::element_json_file_reference
