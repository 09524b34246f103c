#include "references/element_json_file_reference/element_json_file_reference.h"

#include "references/element_json_file_reference/entry_search.h"

namespace tessaly::references::element_json_file_reference {

binding::Result<std::vector<ElementJsonFileReference>> ElementJsonFileReference::find_all(
    binding::ParentRef<files::element_json_file::ElementJsonFile> file) {
  auto& guarded = *file->parser;
  TSParser* parser = nullptr;
  {
    std::lock_guard guard(guarded.lock);
    parser = guarded.get();
  }
  if (parser == nullptr) return binding::Error(binding::Status::GenericFailure, "Out of memory");
  // The search reads a snapshot of the content; the parser lock is held only for a tree parse.
  const std::string content = file->content;
  std::vector<Entry> entries = find_entries(parser, guarded.lock, content);
  std::vector<ElementJsonFileReference> references;
  references.reserve(entries.size());
  for (auto& entry : entries) {
    TRY(auto reference, file.copy());
    references.push_back(ElementJsonFileReference{std::move(entry.full_element_type), std::move(entry.name_full_text),
                                                  std::move(entry.value_full_text), std::move(reference),
                                                  entry.name_start, entry.name_end, entry.value_start,
                                                  entry.value_end});
  }
  return references;
}

std::string_view ElementJsonFileReference::get_element_type() const { return strip_quotes(full_element_type); }
std::string_view ElementJsonFileReference::get_name_text() const { return strip_quotes(name_full_text); }
std::string_view ElementJsonFileReference::get_value_text() const { return strip_quotes(value_full_text); }

std::string ElementJsonFileReference::to_ets_format() const {
  std::string text = "app.";
  text.append(get_element_type()).append(".").append(get_name_text());
  return text;
}

std::string ElementJsonFileReference::to_json_format() const {
  std::string text = "$";
  text.append(get_element_type()).append(":").append(get_name_text());
  return text;
}

}  // namespace tessaly::references::element_json_file_reference
