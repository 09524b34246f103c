// Reading a build profile: "build-profile.json5" in a folder, read as UTF-8 text and parsed as JSON5.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "utils/json/json_value.h"
#include "utils/uri/uri.h"

namespace tessaly::project {

inline constexpr std::string_view kBuildProfileName = "build-profile.json5";

/// The text read and the value parsed from one read of a build profile.
struct BuildProfile {
  std::string content;
  utils::json::JsonValue value;
};

/// Reads and parses the file at `path`. Any failure (missing, not a regular file, unreadable, not UTF-8,
/// not JSON5) gives nothing. Only regular files are read, and they are opened without blocking, so a FIFO
/// or a device in the file's place can neither hang nor feed the reader forever.
std::optional<BuildProfile> read_build_profile_file(const std::string& path);

/// Whether a parsed project build profile is an object with an "app" object and a "modules" array.
bool passes_project_check(const utils::json::JsonValue& value);

/// Whether a parsed module build profile is an object with a "targets" array.
bool passes_module_check(const utils::json::JsonValue& value);

/// The check a parsed build profile must pass to be taken (passes_project_check or passes_module_check).
using BuildProfileCheck = bool (*)(const utils::json::JsonValue& value);

/// The build profile of a project or module folder as last read successfully.
struct BuildProfileFile {
  std::string path;  ///< <folder>/build-profile.json5, as read
  utils::uri::Uri uri;
  std::string content;
  /// Always passes the check it was read with. Never null and never changed in place: reload() replaces
  /// the pointer, so whoever holds the old value (a conversion in progress) keeps it whole.
  std::shared_ptr<const utils::json::JsonValue> value;

  /// The build profile in `folder` (a local path, not empty) when it reads, parses and passes `check`.
  static std::optional<BuildProfileFile> read(const std::string& folder, BuildProfileCheck check);
  /// Reads the same file again; keeps the old content and value unless the new ones pass `check`.
  void reload(BuildProfileCheck check) { replace(read_again(check)); }
  /// The first half of reload(): the file read again, when it passes `check`. Touches nothing here.
  std::optional<BuildProfile> read_again(BuildProfileCheck check) const;
  /// The second half: takes `fresh` as the content and value; nothing when it is empty.
  void replace(std::optional<BuildProfile>&& fresh);

  /// About how many bytes of native memory this holds: path, texts, the parsed value and the Uri.
  std::size_t held_bytes() const {
    return path.capacity() + content.capacity() + value->heap_bytes() + uri.held_bytes();
  }
};

/// The member `key` of an object when it is a string; empty text otherwise.
std::string_view string_member(const utils::json::JsonValue& value, std::string_view key);

}  // namespace tessaly::project
