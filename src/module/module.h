// Module: one module folder of a project, with its own build profile listing the build targets.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binding/error.h"
#include "binding/parent_ref.h"
#include "project/project.h"
#include "utils/json/json_value.h"
#include "utils/uri/uri.h"

namespace tessaly::module {

struct Module {
  static constexpr std::string_view kJsName = "Module";
  static constexpr std::string_view kTypeName = "tessaly::module::Module";

  /// Always an object with a "targets" array; replaced together with build_profile_content by reload().
  /// Never null, never changed in place (see Project::parsed_build_profile).
  std::shared_ptr<const utils::json::JsonValue> parsed_build_profile;
  binding::ParentRef<project::Project> project;
  utils::uri::Uri uri;
  utils::uri::Uri build_profile_uri;
  std::string module_name;
  std::string build_profile_content;

  static binding::Result<std::optional<Module>> create(binding::ParentRef<project::Project> project,
                                                       std::string_view location);
  /// One module per entry of the project's "modules" array whose folder holds a module build profile.
  static binding::Result<std::vector<Module>> find_all(binding::ParentRef<project::Project> project);
  static void reload(Module& module);

  const std::string& get_build_profile_content() const { return build_profile_content; }
  utils::uri::Uri get_build_profile_uri() const { return build_profile_uri; }
  const std::string& get_module_name() const { return module_name; }
  /// The value itself, held for the conversion, as for Project: a setter run during the conversion may
  /// reload this module, which then replaces the pointer and leaves the tree being converted alone.
  std::shared_ptr<const utils::json::JsonValue> get_parsed_build_profile() const { return parsed_build_profile; }
  const binding::ParentRef<project::Project>& get_project() const { return project; }
  utils::uri::Uri get_uri() const { return uri; }

  /// Module construction: nothing when the folder's build profile is missing, unreadable, not JSON5 or
  /// has no "targets" array, and when `location` denotes no local folder at all.
  static binding::Result<std::optional<Module>> construct(const binding::ParentRef<project::Project>& project,
                                                          std::string_view location);
};

}  // namespace tessaly::module
