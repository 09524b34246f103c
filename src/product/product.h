// Product: one build target of a module; every answer looks the target up in the module's current profile.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "module/module.h"
#include "utils/json/json_value.h"
#include "utils/uri/uri.h"

namespace tessaly::product {

/// A product knows only its target's name; the module it was found in is passed to every question,
/// which is answered from that module's build profile as it is now.
struct Product {
  std::string name;

  /// One product per entry of the module's "targets" array, named by its "name" (empty when not a string).
  static std::vector<Product> find_all(const module::Module& module);

  /// The first target of the module's current build profile whose name equals this product's, or null
  /// when none does or that target is itself the JSON null.
  /// Points into the module's value: valid until the module is reloaded.
  const utils::json::JsonValue* current_target_config(const module::Module& module) const;
  /// That target, held together with the module's whole value, or null: it stays whole for its holder
  /// even when the module is reloaded meanwhile.
  std::shared_ptr<const utils::json::JsonValue> get_current_target_config(const module::Module& module) const;
  const std::string& get_name() const { return name; }
  /// The target's "source"."sourceRoots" folders, or else src/<target directory> of the module folder;
  /// empty when the module has no such target.
  std::vector<utils::uri::Uri> get_source_directories(const module::Module& module) const;
  /// The target's "resource"."directories" folders, or else the conventional resource root; empty when
  /// the module has no such target.
  std::vector<utils::uri::Uri> get_resource_directories(const module::Module& module) const;

  /// "main" for the product named "default", otherwise the product's own name.
  std::string_view target_directory_name() const;
  /// src/<target directory>/resources of the module folder, not normalised and not tested.
  std::string conventional_resource_root(const module::Module& module) const;
  /// The configured folder texts of `section`/`list` ("source"/"sourceRoots" or "resource"/"directories"),
  /// joined to the module folder and normalised; empty when the target configures none.
  static std::vector<std::string> configured_folders(const utils::json::JsonValue& config, std::string_view section,
                                                     std::string_view list, const std::string& module_folder);
};

}  // namespace tessaly::product
