// ElementJsonFile: one JSON file of an element directory, its text as last read, and a parser of its own.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "element_directory/element_directory.h"
#include "utils/json/json_value.h"
#include "utils/memory/shared_bytes.h"
#include "utils/reload/reload_order.h"
#include "utils/result/result.h"
#include "utils/uri/uri.h"

namespace tessaly::files::element_json_file {

struct ParserDeleter {
  void operator()(TSParser* parser) const noexcept { ts_parser_delete(parser); }
};

/// A tree-sitter parser set to the JSON grammar, made on first use, behind the lock held for one parse.
struct GuardedParser {
  std::mutex lock;
  std::unique_ptr<TSParser, ParserDeleter> parser;

  /// The parser, created when first needed; the caller holds `lock`. Null only when out of memory.
  TSParser* get();
};

/// The text of one read of an element file; never changed. Every file object that reads the same bytes
/// from the same path while the block lives shares it.
struct FileText {
  std::string text;
  /// The block's native memory, told to the engine once (see utils::memory::SharedBytes).
  utils::memory::SharedBytes size;

  explicit FileText(std::string read) : text(std::move(read)), size(sizeof(FileText) + text.capacity()) {}
};

struct ElementJsonFile {
  utils::uri::Uri uri;
  /// The whole file as read at creation or at the last reload; empty when reading failed. Never null and
  /// never changed in place: reload() replaces the pointer, so a call still working on the old text (an
  /// asynchronous search for its entries) keeps it whole. Points into `block`, whose ownership it shares.
  std::shared_ptr<const std::string> content;
  std::unique_ptr<GuardedParser> parser;
  /// The block `content` points into (set with it by set_content()).
  const FileText* block = nullptr;
  /// The order of the reloads of this file: which read `content` is, and which reads may still replace it.
  utils::reload::ReloadOrder reloads;

  /// Takes `text` (never null) as the file's content.
  void set_content(std::shared_ptr<const FileText> text) {
    block = text.get();
    content = std::shared_ptr<const std::string>(std::move(text), &block->text);
  }
  /// Takes `text` (never null), read by the reload of `ticket` (from `reloads`, taken when it began), as
  /// the content, unless a reload begun after that one has been taken already: the file never goes back
  /// to an older read. Every read is taken otherwise, one that failed as empty text.
  void take_reloaded(std::shared_ptr<const FileText> text, utils::reload::Ticket ticket) {
    if (reloads.take(ticket)) set_content(std::move(text));
  }

  /// The file at `path` (a path or URI text): nothing unless the path ends in ".json" and names a
  /// regular file. A file that cannot be read gets empty content.
  static std::optional<ElementJsonFile> create(std::string_view path);
  /// The regular files of the directory whose extension is exactly "json", in listing order.
  static std::vector<ElementJsonFile> find_all(const element_directory::ElementDirectory& directory);
  /// Reads the file again; the content becomes empty when it cannot be read as a regular UTF-8 file.
  /// Always the latest reload begun, so what it reads is always taken.
  static void reload(ElementJsonFile& file);
  /// What reload() would set the content to, read from the file at `path` (the uri's fsPath as text): the
  /// block of the same path still in use when the bytes read equal its text, otherwise a new one.
  static std::shared_ptr<const FileText> read_content(const std::string& path);
  /// The block for `text`, just read from the file at `path`: the block of the same path still in use
  /// when its text equals `text`, otherwise a new one.
  static std::shared_ptr<const FileText> shared_content(const std::string& path, std::string text);

  const std::string& get_content() const { return *content; }
  utils::uri::Uri get_uri() const { return uri; }
  /// The content read as JSON5; a failure saying what is wrong and where when it is not valid JSON5.
  utils::result::Result<utils::json::JsonValue> parse() const;
};

}  // namespace tessaly::files::element_json_file
