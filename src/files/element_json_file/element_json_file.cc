/*
 * Loads JSON files of an element directory and lets objects that read equal bytes from one path
 * share a single text block. find_all() lists names and passes each through create(), which, like
 * reload(), gets its text from read_content(). parse() then works on the text held in memory and
 * does not touch the disk.
 */
#include "files/element_json_file/element_json_file.h"

#include "references/element_json_file_reference/entry_search.h"
#include "utils/json5/reader.h"
#include "utils/memory/read_cache.h"
#include "utils/platform/fs.h"
#include "utils/text/utf8.h"

namespace tessaly::files::element_json_file {

using utils::uri::Uri;

TSParser* GuardedParser::get() {
  if (!parser) {
    parser.reset(ts_parser_new());
    // If creation failed, the pointer stays null and the next call tries again.
    if (parser) ts_parser_set_language(parser.get(), references::element_json_file_reference::json_language());
  }
  return parser.get();
}

namespace {

// Looser than has_json_extension(): a file named just ".json" passes here, so create() accepts it
// while find_all() leaves it out.
bool ends_with_json(std::string_view path) { return path.ends_with(".json"); }

/// Whether a listed name has the extension "json" exactly, with at least one character before the dot.
bool has_json_extension(std::string_view name) {
  // For "a.b.json" the last dot is at 3 and the rest is "json", so it passes; ".json" has its dot
  // at 0 and fails.
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0 && name.substr(dot + 1) == "json";
}

}  // namespace

std::optional<ElementJsonFile> ElementJsonFile::create(std::string_view path) {
  Uri uri = Uri::file(path);
  const std::string file_path = uri.fs_path_text();
  // Tests the path taken from the Uri, not the argument, since the argument may be URI text.
  if (!ends_with_json(file_path) || !utils::fs::is_regular_file(file_path)) return std::nullopt;
  // The content is null only until set_content() on the next line, which sets it together with the
  // block.
  ElementJsonFile file{std::move(uri), nullptr, std::make_unique<GuardedParser>(), nullptr, {}};
  file.set_content(read_content(file_path));
  return file;
}

std::vector<ElementJsonFile> ElementJsonFile::find_all(const element_directory::ElementDirectory& directory) {
  std::vector<ElementJsonFile> files;
  const std::string folder = directory.uri.fs_path_text();
  if (folder.empty()) return files;
  std::vector<std::string> paths;
  utils::fs::list_directory(folder, [&](std::string_view name, utils::fs::FileType type) {
    if (type != utils::fs::FileType::Regular) return;
    std::string text = utils::text::to_valid_utf8(name);
    if (has_json_extension(text)) paths.push_back(utils::fs::join(folder, text));
  });
  files.reserve(paths.size());
  for (const auto& path : paths) {
    // Checks the file once more, so one that vanished since the listing is skipped and the result
    // may be shorter than `paths`.
    auto file = create(path);
    if (file) files.push_back(std::move(*file));
  }
  return files;
}

namespace {

utils::memory::ReadCache<FileText>& shared_texts() {
  static utils::memory::ReadCache<FileText> cache;
  return cache;
}

}  // namespace

std::shared_ptr<const FileText> ElementJsonFile::read_content(const std::string& path) {
  std::string text = utils::fs::read_regular_file(path).value_or(std::string());
  // An empty file and a failed read look alike from here on, and neither goes through the cache:
  // each gets a block of its own.
  if (text.empty()) return std::make_shared<const FileText>(std::move(text));
  if (auto shared = shared_texts().find(path, text)) return shared;
  auto block = std::make_shared<const FileText>(std::move(text));
  shared_texts().store(path, block);
  return block;
}

void ElementJsonFile::reload(ElementJsonFile& file) {
  // Taken before the read, so that reloads are ordered by when they began, not by when their reads
  // ended.
  const utils::reload::Ticket ticket = file.reloads.begin();
  file.take_reloaded(read_content(file.uri.fs_path_text()), ticket);
}

// GCC 12 reports the JsonValue moved into the result's variant as maybe uninitialized (a known false
// positive of its variant move at -O2); nothing is read before it is written.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
utils::result::Result<utils::json::JsonValue> ElementJsonFile::parse() const {
  utils::json::JsonValue value;
  utils::json5::ParseError error;
  if (!utils::json5::parse(*content, value, &error)) {
    return utils::result::Failure{"Invalid JSON5 in " + uri.fs_path_text() + ": " + utils::json5::describe(error)};
  }
  return value;
}
#pragma GCC diagnostic pop

}  // namespace tessaly::files::element_json_file
