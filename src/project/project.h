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
  static constexpr std::string_view kJsName = "Project";
  static constexpr std::string_view kTypeName = "tessaly::project::Project";

  utils::uri::Uri uri;
  /// Always passes the project check; replaced as a whole by reload().
  BuildProfileFile build_profile;

  /// The build profile's block, shared with every other instance that read the same bytes.
  const utils::memory::SharedBytes& shared_bytes() const noexcept { return build_profile.shared_bytes(); }
  /// About how many bytes of native memory this project holds on its own.
  std::size_t held_bytes() const { return uri.held_bytes() + build_profile.held_bytes(); }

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
  /// The value itself, held for the conversion: converting it sets properties on new objects, which can
  /// run setters inherited from Object.prototype, and such a setter may call reload() on this very
  /// project. reload() replaces the pointer, so the tree being converted stays whole and unchanged.
  std::shared_ptr<const utils::json::JsonValue> get_parsed_build_profile() const { return build_profile.value; }
  utils::uri::Uri get_uri() const { return uri; }
};

}  // namespace tessaly::project
