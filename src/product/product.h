// Product: one build target of a module; every answer looks the target up in the module's current profile.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binding/error.h"
#include "binding/parent_ref.h"
#include "module/module.h"
#include "utils/json/json_value.h"
#include "utils/uri/uri.h"

namespace tessaly::product {

struct Product {
  static constexpr std::string_view kJsName = "Product";
  static constexpr std::string_view kTypeName = "tessaly::product::Product";

  std::string name;
  binding::ParentRef<module::Module> module;

  static binding::Result<std::vector<Product>> find_all(binding::ParentRef<module::Module> module);

  /// The first target of the module's current build profile whose name equals this product's, or null.
  /// Points into the module's value: valid until the module is reloaded.
  const utils::json::JsonValue* current_target_config() const;
  /// That target, held together with the module's whole value, or null: the conversion can run
  /// JavaScript setters, and one of them may reload the module while the value is being converted.
  std::shared_ptr<const utils::json::JsonValue> get_current_target_config() const;
  const binding::ParentRef<module::Module>& get_module() const { return module; }
  const std::string& get_name() const { return name; }
  std::vector<utils::uri::Uri> get_source_directories() const;
  std::vector<utils::uri::Uri> get_resource_directories() const;

  /// "main" for the product named "default", otherwise the product's own name.
  std::string_view target_directory_name() const;
  /// src/<target directory>/resources of the module folder, not normalised and not tested.
  std::string conventional_resource_root() const;
  /// The configured folder texts of `section`/`list` ("source"/"sourceRoots" or "resource"/"directories"),
  /// joined to the module folder and normalised; empty when the target configures none.
  static std::vector<std::string> configured_folders(const utils::json::JsonValue& config, std::string_view section,
                                                     std::string_view list, const std::string& module_folder);
};

}  // namespace tessaly::product
