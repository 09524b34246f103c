#include "references/element_json_file_reference/element_json_file_reference.h"

#include "references/element_json_file_reference/entry_search.h"
#include "utils/platform/fs.h"
#include "utils/text/utf8.h"

namespace tessaly::references::element_json_file_reference {

namespace {

/// The file's parser (made on first use), or null when it cannot be made.
TSParser* parser_of(const files::element_json_file::ElementJsonFile& file) {
  auto& guarded = *file.parser;
  std::lock_guard guard(guarded.lock);
  return guarded.get();
}

/// The entries of `content`, a text of `file`: the fast path, or the tree walk under the parser's lock.
utils::result::Result<std::vector<Entry>> entries_of(const files::element_json_file::ElementJsonFile& file,
                                                     std::string_view content) {
  TSParser* parser = parser_of(file);
  if (parser == nullptr) return utils::result::Failure{"Out of memory"};
  // The search reads the content in place: the caller keeps the file unchanged for the call. The
  // parser lock is held only for a tree parse.
  return find_entries(parser, file.parser->lock, content);
}

utils::result::Result<std::vector<Entry>> entries_of(const files::element_json_file::ElementJsonFile& file) {
  return entries_of(file, *file.content);
}

}  // namespace

utils::result::Result<PackedEntries> find_all_packed(const files::element_json_file::ElementJsonFile& file) {
  return find_all_packed(file, *file.content);
}

utils::result::Result<PackedEntries> find_all_packed(const files::element_json_file::ElementJsonFile& file,
                                                     std::string_view content) {
  // Views into `content`, which the caller keeps unchanged until the packing has copied them. The fast
  // path needs no parser: the file's is made only for a text it refuses (a parser costs more to make
  // than the search of a typical file).
  if (auto fast = find_entry_views_fast(content)) return pack_entries(*fast);
  TSParser* parser = parser_of(file);
  if (parser == nullptr) return utils::result::Failure{"Out of memory"};
  return pack_entries(find_entry_views_with_tree(parser, file.parser->lock, content));
}

utils::result::Result<PackedEntries> find_all_packed_in_text(std::string_view text) {
  // A file reads empty when it is larger than this or not UTF-8 (ElementJsonFile::read_content).
  if (text.size() > utils::fs::kMaxFileSize) return pack_entries(std::vector<EntryView>());
  // The fast path refuses invalid UTF-8, so only a refused text needs the check.
  if (auto fast = find_entry_views_fast(text)) return pack_entries(*fast);
  if (!utils::text::is_valid_utf8(text)) return pack_entries(std::vector<EntryView>());
  // Made for the call: texts the fast path refuses are rare and their tree parse costs far more than
  // making a parser, which then holds no memory between calls and is no thread's alone.
  const std::unique_ptr<TSParser, files::element_json_file::ParserDeleter> parser(ts_parser_new());
  if (!parser || !ts_parser_set_language(parser.get(), json_language())) {
    return utils::result::Failure{"Out of memory"};
  }
  std::mutex lock;
  return pack_entries(find_entry_views_with_tree(parser.get(), lock, text));
}

utils::result::Result<std::vector<ElementJsonFileReference>> ElementJsonFileReference::find_all(
    const files::element_json_file::ElementJsonFile& file, std::unique_ptr<EntrySnapshot> owned) {
  auto found = entries_of(file);
  if (!found) return std::move(found).error();
  const std::vector<Entry>& entries = *found;
  std::vector<ElementJsonFileReference> references;
  if (entries.empty()) return references;

  // One snapshot for all the references of this call, freed with the last of them.
  EntrySnapshot* snapshot = owned.release();
  const SnapshotHold hold(snapshot);
  std::size_t size = 0;
  for (const auto& entry : entries) {
    size += entry.full_element_type.size() + entry.name_full_text.size() + entry.value_full_text.size();
  }
  snapshot->texts.reserve(size);
  const auto append = [snapshot](const std::string& text) {
    const Token token{static_cast<std::uint32_t>(snapshot->texts.size()), static_cast<std::uint32_t>(text.size())};
    snapshot->texts.append(text);
    return token;
  };
  // The entries of one group carry the same element type text; it is stored once per run of equal types.
  Token type;
  const std::string* previous_type = nullptr;
  references.reserve(entries.size());
  for (const auto& entry : entries) {
    if (previous_type == nullptr || entry.full_element_type != *previous_type) {
      type = append(entry.full_element_type);
      previous_type = &entry.full_element_type;
    }
    const Token name = append(entry.name_full_text);
    const Token value = append(entry.value_full_text);
    references.push_back(ElementJsonFileReference{hold, type, name, value, entry.name_start, entry.name_end,
                                                  entry.value_start, entry.value_end});
  }
  return references;
}

std::string_view ElementJsonFileReference::get_element_type() const { return strip_quotes(text(full_element_type)); }
std::string_view ElementJsonFileReference::get_name_text() const { return strip_quotes(text(name_full_text)); }
std::string_view ElementJsonFileReference::get_value_text() const { return strip_quotes(text(value_full_text)); }

}  // namespace tessaly::references::element_json_file_reference
