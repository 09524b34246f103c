// Reading a build profile: "build-profile.json5" in a folder, read as UTF-8 text and parsed as JSON5.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utils/json/json_value.h"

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

/// The member `key` of an object when it is a string; empty text otherwise.
std::string_view string_member(const utils::json::JsonValue& value, std::string_view key);

}  // namespace tessaly::project
