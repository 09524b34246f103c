// The entries of one element file packed for the JavaScript class that presents them: the element type
// and name tokens back to back in one text, the value tokens in another, and a fixed row of numbers per
// entry that locates its tokens in those texts and carries its positions in the file. Names and values
// are apart because callers keep names (and strings cut from a text keep the whole text alive) far more
// often than values. The values stay the bytes that were read, one byte a unit: most callers never ask
// for a value, and those that do have the whole text decoded once, on the first value asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "references/element_json_file_reference/entry_search.h"

namespace tessaly::references::element_json_file_reference {

/// The numbers of one entry, in this order. Text offsets count UTF-16 code units of the packed texts
/// (type and name offsets in `names`, value offsets in `values`); positions count code points of the
/// file's text.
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

/// Token texts back to back, as Latin-1 bytes while every token is ASCII, else as UTF-16 (each token
/// decoded on its own, as a separate string of it would be; invalid UTF-8 as U+FFFD per maximal subpart).
class PackedText {
 public:
  /// Room for tokens of `bytes` bytes in all, before the first append() (a UTF-16 text that this turns
  /// into reserves as much as it was given).
  void reserve(std::size_t bytes);
  /// Appends one token; gives its [begin, end) in code units. The first token that is not ASCII turns
  /// what is there into UTF-16.
  void append(std::string_view token, std::uint32_t& begin, std::uint32_t& end);

  bool wide() const noexcept { return wide_; }
  /// The code units: narrow() when !wide(), utf16() when wide().
  std::string& narrow() noexcept { return narrow_; }
  std::u16string& utf16() noexcept { return utf16_; }
  const std::string& narrow() const noexcept { return narrow_; }
  const std::u16string& utf16() const noexcept { return utf16_; }
  std::size_t length() const noexcept { return wide_ ? utf16_.size() : narrow_.size(); }

 private:
  bool wide_ = false;
  std::string narrow_;
  std::u16string utf16_;
};

/// Token bytes back to back as they were read, with offsets counted in UTF-16 code units of the text
/// they decode to (each maximal invalid subpart of UTF-8 one U+FFFD, as PackedText decodes it). Tokens
/// begin with an ASCII byte (a quotation mark), so the whole decodes as its tokens do one by one.
class PackedBytes {
 public:
  void reserve(std::size_t bytes);
  /// Appends one token; gives its [begin, end) in code units of the decoded text.
  void append(std::string_view token, std::uint32_t& begin, std::uint32_t& end);

  const std::string& bytes() const noexcept { return bytes_; }
  /// Whether every byte is ASCII, so that the bytes are the text as they are.
  bool ascii() const noexcept { return units_ == bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t units_ = 0;
};

struct PackedEntries {
  PackedText names;                   ///< element type and name tokens
  PackedBytes values;                 ///< value tokens
  std::vector<std::uint32_t> fields;  ///< kPackedFields numbers per entry

  std::size_t size() const noexcept { return fields.size() / kPackedFields; }
  /// The numbers followed by the bytes of the values (the last number padded with zero bytes), in the
  /// memory of `fields`, which pack_entries reserves for both so that nothing moves; leaves `fields`
  /// empty. The values then begin at byte size() * kPackedFields * 4.
  std::vector<std::uint32_t> take_numbers_and_values();
};

/// Packs `entries` in order; a run of entries with the same element type text stores that text once.
/// Texts of 4 GiB or more in UTF-16 code units cannot be packed: the caller never has such (files are
/// bounded far below that).
PackedEntries pack_entries(const std::vector<EntryView>& entries);
PackedEntries pack_entries(const std::vector<Entry>& entries);

}  // namespace tessaly::references::element_json_file_reference
