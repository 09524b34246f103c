/*
 * Turns the targets of a module's build profile into products and answers where their sources and
 * resources lie. A product stores just a name, so each question about its target looks that name
 * up again in the module passed in and sees the profile as last reloaded. The folder getters take
 * the configured list if it has entries and otherwise one conventional folder under "src".
 */
#include "product/product.h"

#include "project/build_profile.h"
#include "utils/platform/fs.h"

namespace tessaly::product {

using utils::json::JsonValue;
using utils::uri::Uri;

// Equal names are not merged: two targets named "a" give two products, and both later resolve to
// the first of those targets.
std::vector<Product> Product::find_all(const module::Module& module) {
  std::vector<Product> products;
  const auto* targets = module.build_profile.value->find("targets");
  if (targets == nullptr || !targets->is_array()) return products;
  products.reserve(targets->as_array().size());
  for (const auto& target : targets->as_array()) {
    products.push_back(Product{std::string(project::string_member(target, "name"))});
  }
  return products;
}

const JsonValue* Product::current_target_config(const module::Module& module) const {
  // The first target of this name; a null element matches the empty name, and the lookup then yields
  // null, as when nothing matches.
  const JsonValue* target = module.targets().find(name);
  return target == nullptr || target->is_null() ? nullptr : target;
}

std::shared_ptr<const JsonValue> Product::get_current_target_config(const module::Module& module) const {
  const JsonValue* config = current_target_config(module);
  // A plain null is returned here because the shared pointer built below would otherwise own the
  // profile while pointing at nothing.
  if (config == nullptr) return nullptr;
  // Shares ownership of the module's whole value: a reload during the conversion leaves it alive.
  return std::shared_ptr<const JsonValue>(module.build_profile.value, config);
}

// The view may point into `name`, so it must not outlive the product or a change of its name.
std::string_view Product::target_directory_name() const {
  return name == "default" ? std::string_view("main") : std::string_view(name);
}

std::string Product::conventional_resource_root(const module::Module& module) const {
  using utils::fs::join;
  // For module folder "/p/entry", the name "default" gives "/p/entry/src/main/resources" and
  // "phone" gives "/p/entry/src/phone/resources".
  return join(join(join(module.uri.fs_path(), "src"), target_directory_name()), "resources");
}

std::vector<std::string> Product::configured_folders(const JsonValue& config, std::string_view section,
                                                     std::string_view list, const std::string& module_folder) {
  std::vector<std::string> folders;
  const auto* group = config.find(section);
  // A missing, mistyped or empty section or list all end as an empty result, which directories()
  // takes as "not configured".
  if (group == nullptr || !group->is_object() || group->as_object().empty()) return folders;
  const auto* entries = group->find(list);
  if (entries == nullptr || !entries->is_array() || entries->as_array().empty()) return folders;
  for (const auto& entry : entries->as_array()) {
    // An entry that is not a string counts as empty text and still adds a folder, so the list [5]
    // yields one entry and keeps the conventional folder from being used.
    const std::string_view text = entry.is_string() ? std::string_view(entry.as_string()) : std::string_view();
    folders.push_back(utils::fs::normalize(utils::fs::join(module_folder, text)));
  }
  return folders;
}

namespace {

// An unknown target gives no folders at all, while a known one gives at least one. None of them is
// tested for existence, so callers may get paths that are not on disk.
std::vector<Uri> directories(const Product& product, const module::Module& module, std::string_view section,
                             std::string_view list, const std::string& conventional) {
  std::vector<Uri> result;
  const JsonValue* config = product.current_target_config(module);
  if (config == nullptr) return result;
  auto folders = Product::configured_folders(*config, section, list, module.uri.fs_path());
  if (folders.empty()) {
    result.push_back(Uri::file(conventional));
    return result;
  }
  result.reserve(folders.size());
  for (const auto& folder : folders) result.push_back(Uri::file(folder));
  return result;
}

}  // namespace

std::vector<Uri> Product::get_source_directories(const module::Module& module) const {
  using utils::fs::join;
  // The conventional folder is built before the lookup, even when configured folders then replace
  // it.
  return directories(*this, module, "source", "sourceRoots",
                     join(join(module.uri.fs_path(), "src"), target_directory_name()));
}

std::vector<Uri> Product::get_resource_directories(const module::Module& module) const {
  return directories(*this, module, "resource", "directories", conventional_resource_root(module));
}

}  // namespace tessaly::product
