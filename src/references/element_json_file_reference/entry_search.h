// Locating the named entries of an element JSON file: a walk over the tree-sitter JSON tree, a strict
// one-pass scanner that gives the same answer without a tree, and code-point positions.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "utils/memory/byte_budget.h"

namespace tessaly::references::element_json_file_reference {

/// One entry of an element array: an object with a string "name" member and a string "value" member.
/// Texts are copies of the tokens as written (quotation marks included, escapes not decoded).
/// Positions are zero-based offsets in code points; [start, end) covers the whole token.
struct Entry {
  std::string full_element_type;  ///< key token of the element group, quotes included
  std::string name_full_text;     ///< name string token as written
  std::string value_full_text;    ///< value string token as written
  std::uint32_t name_start = 0, name_end = 0, value_start = 0, value_end = 0;

  friend bool operator==(const Entry&, const Entry&) = default;
};

/// An entry as views into the text it was found in (valid while that text is); otherwise as Entry.
struct EntryView {
  std::string_view full_element_type, name_full_text, value_full_text;
  std::uint32_t name_start = 0, name_end = 0, value_start = 0, value_end = 0;
};

/// The tree-sitter JSON grammar. Static data owned by the grammar; never freed.
const TSLanguage* json_language() noexcept;

/// `token` without one leading '"' (when present) and then without one trailing '"' (when what is left
/// ends with one). Nothing is decoded. The result views `token`.
std::string_view strip_quotes(std::string_view token);

/// The reference walk. Parses `text` as UTF-8 with `parser` (its language already set to json_language())
/// while holding `parser_lock`, which is released as soon as the parse ends; then visits the tree with a
/// cursor: top-level objects -> their pairs -> arrays among the pair's children (the element type is the
/// last string child seen before the array) -> objects in the array -> pairs with exactly two string
/// children keyed `"name"` / `"value"` as written, the later member winning.
/// Entries come in document order. A null parser, a parser without a language and text of 4 GiB or more
/// give no entries; so does a parse that would hold more than parse_budget(text.size()) bytes, which is
/// stopped there (and the parser reset), so a text of unclosed nesting cannot make it hold a hundred
/// times the text or more. Before it parses, the call waits its turn in tree_parses() for that budget
/// (so the tree parses of the process hold at most kParseBytesInFlight together, or one parse alone);
/// the entries are the same whether it waited or not.
std::vector<Entry> find_entries_with_tree(TSParser* parser, std::mutex& parser_lock, std::string_view text);

/// The memory one tree parse may hold: kParseBytesPerTextByte per byte of text plus kParseBaseBytes.
/// The tree of an element file takes 18 to 51 bytes per byte of text (indented text the fewest, short
/// entries written without white space the most), so an element file with a syntax error is parsed
/// whole up to several megabytes, and any text of a few hundred kilobytes always. Text that opens
/// containers without closing them, or consists of one-byte tokens, would take 110 to 260 bytes per
/// byte; it is stopped here. Well-formed files seldom reach the tree parse at all (find_entries).
inline constexpr std::size_t kParseBytesPerTextByte = 32;
inline constexpr std::size_t kParseBaseBytes = std::size_t{16} << 20;
constexpr std::size_t parse_budget(std::size_t text_bytes) noexcept {
  return kParseBytesPerTextByte * text_bytes + kParseBaseBytes;
}

/// What the tree parses running at once in the process may hold together: each holds its parse_budget()
/// in tree_parses() while it runs, and waits its turn while those running leave too little room. Files
/// of a few megabytes never wait for each other (a 1 MiB file's budget is 48 MiB), while parses of text
/// beyond 15.5 MiB, whose budgets take more than half of this, run one at a time: without it, four files
/// of unclosed nesting searched at once (each stopped at its own budget, about 34 bytes per byte of a
/// 16 MB text) held 2.2 GB together.
inline constexpr std::size_t kParseBytesInFlight = std::size_t{1} << 30;

/// The budget every tree parse of the process holds its parse_budget() in while it runs (see
/// kParseBytesInFlight). Lives as long as the process.
utils::memory::ByteBudget& tree_parses() noexcept;

/// The fast path: one pass over `text` without a tree. For text that the JSON grammar parses without any
/// ERROR or MISSING node, and that this scanner is sure about, gives exactly what find_entries_with_tree
/// gives. Gives std::nullopt on any doubt: invalid UTF-8, a syntax error, raw line breaks or NUL inside
/// strings, a number or literal run into the next token, 4 GiB or more. Nesting of any depth is followed,
/// at one byte a level.
std::optional<std::vector<Entry>> find_entries_fast(std::string_view text);

/// How the fast path reads the text: byte by byte (any machine), or 64 bytes at a time, classified with
/// SSE2 (every x86-64 processor), AVX2 (x86-64 processors that have it, checked at run time) or NEON
/// (every aarch64 processor). All of them accept the same texts and give the same entries.
enum class ScanKernel : std::uint8_t { kPortable, kSse2, kAvx2, kNeon };

/// Whether `kernel` runs on this machine; kPortable always does.
bool scan_kernel_available(ScanKernel kernel) noexcept;

/// The fastest kernel that runs here: the one find_entries_fast, find_entries and find_entry_views use.
ScanKernel best_scan_kernel() noexcept;

/// The fast path read with `kernel` (kPortable when that one does not run here), with the entries as
/// copies or as views into `text`.
std::optional<std::vector<Entry>> find_entries_fast(std::string_view text, ScanKernel kernel);
std::optional<std::vector<EntryView>> find_entry_views_fast(std::string_view text,
                                                            ScanKernel kernel = best_scan_kernel());

/// The fast path when it accepts `text`, otherwise the tree walk. Same arguments as find_entries_with_tree.
std::vector<Entry> find_entries(TSParser* parser, std::mutex& parser_lock, std::string_view text);

/// find_entries and find_entries_with_tree with the entries as views into `text`, nothing copied.
std::vector<EntryView> find_entry_views(TSParser* parser, std::mutex& parser_lock, std::string_view text);
std::vector<EntryView> find_entry_views_with_tree(TSParser* parser, std::mutex& parser_lock, std::string_view text);

}  // namespace tessaly::references::element_json_file_reference
