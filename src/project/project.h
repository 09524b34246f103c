// Project: one application project folder, with its build profile as text and as a parsed value.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/build_profile.h"
#include "project_detector/project_detector.h"
#include "utils/json/json_value.h"
#include "utils/uri/uri.h"

namespace tessaly::project {

struct Project {
  utils::uri::Uri uri;
  /// Always passes the project check; replaced as a whole by reload().
  BuildProfileFile build_profile;

  /// The project in the folder `location` (a path or URI text): nothing when it is not a directory or its
  /// build profile is missing, unreadable, not JSON5 or fails the project check.
  static std::optional<Project> create(std::string_view location);
  /// Every project folder under the detector's workspace folder, in walk order. With more than one
  /// `walk_threads` the folders are listed by that many threads (utils::fs::parallel_walk): the same
  /// projects in the same order.
  static std::vector<Project> find_all(const project_detector::ProjectDetector& detector, unsigned walk_threads = 1);
  /// Reads the build profile again; keeps the old content unless the new one passes the project check.
  static void reload(Project& project);

  const std::string& get_build_profile_content() const { return build_profile.content(); }
  utils::uri::Uri get_build_profile_uri() const { return build_profile.uri; }
  /// The value itself, shared: reload() replaces the pointer, so whoever holds it keeps the tree whole
  /// and unchanged, even when the project is reloaded meanwhile.
  std::shared_ptr<const utils::json::JsonValue> get_parsed_build_profile() const { return build_profile.value; }
  utils::uri::Uri get_uri() const { return uri; }
};

}  // namespace tessaly::project
