/*
 * Packs entry tokens into two texts plus one row of numbers per entry. pack_entries walks the
 * entries twice, first to size the buffers and then to append tokens and fill rows;
 * take_numbers_and_values afterwards joins the value bytes to the rows. Offsets count UTF-16 units
 * in both texts, although values stay bytes, so utf16_length has to advance exactly as
 * append_utf16 does: a change to one decoder belongs in the other too.
 */
#include "references/element_json_file_reference/packed_entries.h"

#include <cstring>
#include <string_view>

#include "utils/platform/memory.h"
#include "utils/text/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessaly::references::element_json_file_reference {
namespace {

// ORs the bytes together, so the top bit survives if one byte has it set; empty text counts as
// ASCII.
bool all_ascii(std::string_view text) noexcept {
  unsigned char any = 0;
  for (const char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

/// Appends `text` as UTF-16, each maximal invalid subpart as one U+FFFD.
void append_utf16(std::u16string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
#if defined(__SSE2__)
    // Sixteen ASCII bytes at a time, widened to code units.
    if (i + 16 <= text.size()) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      // A zero mask means no byte has its top bit set. Otherwise the scalar code below takes one
      // character and the block test is tried again from there.
      if (_mm_movemask_epi8(bytes) == 0) {
        const std::size_t at = out.size();
        out.resize(at + 16);
        // Interleaving with zero bytes makes little-endian code units: 0x41 becomes 0x0041.
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + at), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + at + 8), _mm_unpackhi_epi8(bytes, zero));
        i += 16;
        continue;
      }
    }
#endif
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char16_t>(lead));
      ++i;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t length = utils::text::utf8_sequence_length(text, i, &bad);
    if (length == 0) {
      out.push_back(u'\uFFFD');
      // Progress on invalid input rests on `bad` being at least 1 here.
      i += bad;
      continue;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
    // gives 2, then 0x82, then 0x20AC.
    std::uint32_t point = lead & (0xFFu >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    if (point >= 0x10000) {
      // Beyond the 16-bit range a point becomes a surrogate pair: U+1F600 leaves 0xF600, giving
      // D83D DE00.
      point -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(point));
    }
    i += length;
  }
}

/// How many UTF-16 code units append_utf16 makes of `text`.
std::size_t utf16_length(std::string_view text) noexcept {
  if (all_ascii(text)) return text.size();
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++units;
      ++i;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t length = utils::text::utf8_sequence_length(text, i, &bad);
    // Four-byte sequences are the ones that need a surrogate pair; an invalid subpart (length 0)
    // counts one unit, for its U+FFFD.
    units += length == 4 ? 2 : 1;
    i += length == 0 ? bad : length;
  }
  return units;
}

/// The quotation-mark bits of one token: `open` when it begins with one, `close` when what is left after
/// that ends with one.
std::uint32_t quotes(std::string_view token, std::uint32_t open, std::uint32_t close) noexcept {
  // The opening mark is removed before the end is tested, so a token that is a lone quotation mark
  // sets `open` but not `close`, matching strip_quotes.
  std::uint32_t bits = 0;
  if (!token.empty() && token.front() == '"') {
    bits |= open;
    token.remove_prefix(1);
  }
  if (!token.empty() && token.back() == '"') bits |= close;
  return bits;
}

}  // namespace

void PackedText::append(std::string_view token, std::uint32_t& begin, std::uint32_t& end) {
  // The switch is one-way, and offsets already handed out stay valid because each ASCII byte
  // becomes exactly one unit. It has to precede the first length() call, which picks its text by
  // `wide_`.
  if (!wide_ && !all_ascii(token)) {
    // Rare: names are almost always ASCII. What is there widens as it is, one unit a byte.
    wide_ = true;
    utf16_.reserve(narrow_.capacity());
    utf16_.assign(narrow_.begin(), narrow_.end());
    narrow_ = std::string();
  }
  begin = static_cast<std::uint32_t>(length());
  if (wide_) append_utf16(utf16_, token);
  else narrow_.append(token);
  end = static_cast<std::uint32_t>(length());
}

void PackedText::reserve(std::size_t bytes) {
  narrow_.reserve(bytes);
  utils::platform::prefer_huge_pages(narrow_.data(), narrow_.capacity());
}

void PackedBytes::reserve(std::size_t bytes) {
  bytes_.reserve(bytes);
  utils::platform::prefer_huge_pages(bytes_.data(), bytes_.capacity());
}

void PackedBytes::append(std::string_view token, std::uint32_t& begin, std::uint32_t& end) {
  // Offsets come from the running unit count, not from the byte size: a quoted two-byte character
  // adds 4 bytes but 3 units.
  begin = static_cast<std::uint32_t>(units_);
  bytes_.append(token);
  units_ += utf16_length(token);
  end = static_cast<std::uint32_t>(units_);
}

PackedEntries pack_entries(const std::vector<EntryView>& entries) {
  PackedEntries packed;
  // The texts' sizes first (a UTF-16 name takes no more units than bytes), so that neither grows.
  std::size_t name_bytes = 0, value_bytes = 0;
  const std::string_view* type = nullptr;
  for (const auto& entry : entries) {
    // Only neighbours are compared, so types A, A, B, A are counted three times. The packing loop
    // below uses the same test; if they differed, the reservation would no longer match.
    if (type == nullptr || entry.full_element_type != *type) {
      name_bytes += entry.full_element_type.size();
      type = &entry.full_element_type;
    }
    name_bytes += entry.name_full_text.size();
    value_bytes += entry.value_full_text.size();
  }
  packed.names.reserve(name_bytes);
  packed.values.reserve(value_bytes);
  // Leaves room behind the rows for the value bytes, rounded up to whole numbers: 2 entries with
  // 10 value bytes reserve 22 + 3.
  packed.fields.reserve(entries.size() * kPackedFields + (value_bytes + 3) / 4);
  utils::platform::prefer_huge_pages(packed.fields.data(), packed.fields.capacity() * sizeof(std::uint32_t));
  packed.fields.resize(entries.size() * kPackedFields);
  // Stays valid through the loop because `fields` is not resized there.
  std::uint32_t* row = packed.fields.data();
  const std::string_view* previous_type = nullptr;
  // Carried from row to row, so that entries in a run share one stored type token.
  std::uint32_t type_begin = 0, type_end = 0;
  for (const auto& entry : entries) {
    if (previous_type == nullptr || entry.full_element_type != *previous_type) {
      packed.names.append(entry.full_element_type, type_begin, type_end);
      previous_type = &entry.full_element_type;
    }
    row[kTypeBegin] = type_begin;
    row[kTypeEnd] = type_end;
    packed.names.append(entry.name_full_text, row[kNameBegin], row[kNameEnd]);
    packed.values.append(entry.value_full_text, row[kValueBegin], row[kValueEnd]);
    // An entry whose three tokens are all fully quoted gets 63.
    row[kQuotes] = quotes(entry.full_element_type, kTypeOpen, kTypeClose) |
                   quotes(entry.name_full_text, kNameOpen, kNameClose) |
                   quotes(entry.value_full_text, kValueOpen, kValueClose);
    row[kNameStart] = entry.name_start;
    row[kNameStop] = entry.name_end;
    row[kValueStart] = entry.value_start;
    row[kValueStop] = entry.value_end;
    row += kPackedFields;
  }
  return packed;
}

// Read size() before calling this, since it is computed from `fields` and gives 0 afterwards.
// `values` is left as it was.
std::vector<std::uint32_t> PackedEntries::take_numbers_and_values() {
  std::vector<std::uint32_t> numbers = std::move(fields);
  fields.clear();
  const std::size_t at = numbers.size();
  const std::string& bytes = values.bytes();
  // New elements are zero, which supplies the padding: 5 value bytes take 2 numbers, the last 3
  // bytes staying zero.
  numbers.resize(at + (bytes.size() + 3) / 4);
  if (!bytes.empty()) std::memcpy(numbers.data() + at, bytes.data(), bytes.size());
  return numbers;
}

// The views borrow the strings of `entries` just for this call; the packed result holds its own
// copies.
PackedEntries pack_entries(const std::vector<Entry>& entries) {
  std::vector<EntryView> views;
  views.reserve(entries.size());
  for (const auto& entry : entries) {
    views.push_back(EntryView{entry.full_element_type, entry.name_full_text, entry.value_full_text, entry.name_start,
                              entry.name_end, entry.value_start, entry.value_end});
  }
  return pack_entries(views);
}

}  // namespace tessaly::references::element_json_file_reference
