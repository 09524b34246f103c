// Module: one module folder of a project, with its own build profile listing the build targets.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "module/target_index.h"
#include "project/build_profile.h"
#include "project/project.h"
#include "utils/json/json_value.h"
#include "utils/uri/uri.h"

namespace tessaly::module {

struct Module {
  utils::uri::Uri uri;
  /// Always an object with a "targets" array; replaced as a whole by reload().
  project::BuildProfileFile build_profile;
  /// The build profile's "name" when it is a string, as read at creation; empty otherwise.
  std::string module_name;

  /// The module in the folder `location`: nothing when the folder's build profile is missing,
  /// unreadable, not JSON5 or has no "targets" array, and when `location` denotes no local folder at all.
  static std::optional<Module> create(std::string_view location);
  /// One module per entry of the project's "modules" array whose folder holds a module build profile.
  static std::vector<Module> find_all(const project::Project& project);
  /// Reads the build profile again; keeps the old content unless the new one has a "targets" array.
  static void reload(Module& module);

  const std::string& get_build_profile_content() const { return build_profile.content(); }
  utils::uri::Uri get_build_profile_uri() const { return build_profile.uri; }
  const std::string& get_module_name() const { return module_name; }
  /// The value itself, shared, as for Project: a reload meanwhile replaces the pointer and leaves the
  /// tree its holder has alone.
  std::shared_ptr<const utils::json::JsonValue> get_parsed_build_profile() const { return build_profile.value; }
  utils::uri::Uri get_uri() const { return uri; }

  /// The targets of the current build profile by name: made on first use after each read of the
  /// profile, so looking a product up costs the same for every product.
  const TargetIndex& targets() const;

  /// The index that targets() made last (of the value it names), kept with the module.
  mutable std::shared_ptr<const TargetIndex> target_index;
};

}  // namespace tessaly::module
