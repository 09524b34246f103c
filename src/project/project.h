// Project: one application project folder, with its build profile as text and as a parsed value.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binding/error.h"
#include "binding/parent_ref.h"
#include "project_detector/project_detector.h"
#include "utils/json/json_value.h"
#include "utils/uri/uri.h"

namespace tessaly::project {

struct Project {
  static constexpr std::string_view kJsName = "Project";
  static constexpr std::string_view kTypeName = "tessaly::project::Project";

  /// Always passes the project check; replaced together with build_profile_content by reload(). Never
  /// null, never changed in place: a conversion in progress keeps the tree it walks alive.
  std::shared_ptr<const utils::json::JsonValue> parsed_build_profile;
  binding::ParentRef<project_detector::ProjectDetector> project_detector;
  utils::uri::Uri uri;
  utils::uri::Uri build_profile_uri;
  std::string build_profile_content;

  /// The project in the folder `location` (a path or URI text), or nothing.
  static binding::Result<std::optional<Project>> create(binding::ParentRef<project_detector::ProjectDetector> detector,
                                                        std::string_view location);
  /// Every project folder under the detector's workspace folder, in walk order.
  static binding::Result<std::vector<Project>> find_all(binding::ParentRef<project_detector::ProjectDetector> detector);
  /// Reads the build profile again; keeps the old content unless the new one passes the project check.
  static void reload(Project& project);

  const std::string& get_build_profile_content() const { return build_profile_content; }
  utils::uri::Uri get_build_profile_uri() const { return build_profile_uri; }
  /// The value itself, held for the conversion: converting it sets properties on new objects, which can
  /// run setters inherited from Object.prototype, and such a setter may call reload() on this very
  /// project. reload() replaces the pointer, so the tree being converted stays whole and unchanged.
  std::shared_ptr<const utils::json::JsonValue> get_parsed_build_profile() const { return parsed_build_profile; }
  const binding::ParentRef<project_detector::ProjectDetector>& get_project_detector() const { return project_detector; }
  utils::uri::Uri get_uri() const { return uri; }

  /// Project construction: nothing when `location` is not a directory or its build profile fails.
  static binding::Result<std::optional<Project>> construct(
      const binding::ParentRef<project_detector::ProjectDetector>& detector, std::string_view location);
};

}  // namespace tessaly::project
