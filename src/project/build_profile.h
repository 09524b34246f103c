// Reading a build profile: "build-profile.json5" in a folder, read as UTF-8 text and parsed as JSON5.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "utils/json/json_value.h"
#include "utils/memory/shared_bytes.h"
#include "utils/reload/reload_order.h"
#include "utils/uri/uri.h"

namespace tessaly::project {

inline constexpr std::string_view kBuildProfileName = "build-profile.json5";

/// The text of one read of a build profile and the value parsed from it; never changed. Every project
/// and module that reads the same bytes from the same file while the block lives shares it.
struct ProfileText {
  std::string text;
  utils::json::JsonValue value;
  /// The block's native memory, told to the engine once (see utils::memory::SharedBytes).
  utils::memory::SharedBytes size;

  ProfileText(std::string read, utils::json::JsonValue parsed)
      : text(std::move(read)),
        value(std::move(parsed)),
        size(sizeof(ProfileText) + text.capacity() + value.heap_bytes()) {}
};

/// One read of a build profile; null when it failed.
using BuildProfile = std::shared_ptr<const ProfileText>;

/// Reads and parses the file at `path`. Any failure (missing, not a regular file, unreadable, not UTF-8,
/// not JSON5) gives null. Only regular files are read, and they are opened without blocking, so a FIFO
/// or a device in the file's place can neither hang nor feed the reader forever. When the bytes read
/// equal those of a block of the same path still in use, that block is the result (and nothing is
/// parsed again); the file is read in any case.
BuildProfile read_build_profile_file(const std::string& path);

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
  /// The text and value of the last successful read; never null. reload() replaces the pointer, so
  /// whoever holds the old block (a conversion in progress) keeps it whole.
  BuildProfile block;
  /// The value of `block`, sharing its ownership. Always passes the check it was read with.
  std::shared_ptr<const utils::json::JsonValue> value;
  /// The order of the reloads of this file: which read `block` is, and which reads may still replace it.
  utils::reload::ReloadOrder reloads;

  /// The build profile in `folder` (a local path, not empty) when it reads, parses and passes `check`.
  static std::optional<BuildProfileFile> read(const std::string& folder, BuildProfileCheck check);
  /// Reads the same file again; keeps the old content and value unless the new ones pass `check`. Always
  /// the latest reload begun, so a read that passes is always taken.
  void reload(BuildProfileCheck check) {
    const utils::reload::Ticket ticket = reloads.begin();
    replace(read_again(check), ticket);
  }
  /// The first half of reload(): the file read again, when it passes `check`. Touches nothing here; may
  /// run on any thread, on a copy. The reload's ticket is taken from `reloads` when it begins.
  BuildProfile read_again(BuildProfileCheck check) const;
  /// The second half: takes `fresh`, read by the reload of `ticket`, as the content and value; nothing
  /// when it is null (it did not pass the check, and takes no place in the order) or when a reload begun
  /// after that one has been taken already (the file never goes back to an older read).
  void replace(BuildProfile&& fresh, utils::reload::Ticket ticket);

  const std::string& content() const noexcept { return block->text; }
};

/// The member `key` of an object when it is a string; empty text otherwise.
std::string_view string_member(const utils::json::JsonValue& value, std::string_view key);

}  // namespace tessaly::project
