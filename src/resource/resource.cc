/*
 * Finds resource roots by passing each configured folder through create, which drops those that
 * are not directories.
 */
#include "resource/resource.h"

#include "utils/platform/fs.h"

namespace tessaly::resource {

using utils::uri::Uri;

std::optional<Resource> Resource::create(std::string_view location) {
  Uri uri = Uri::file(location);
  if (uri.fs_path().empty() || !utils::fs::is_directory(uri.fs_path())) return std::nullopt;
  return Resource{std::move(uri)};
}

std::vector<Resource> Resource::find_all(const product::Product& product, const module::Module& module) {
  std::vector<Resource> resources;
  const auto* config = product.current_target_config(module);
  if (config == nullptr) return resources;
  const auto folders = product::Product::configured_folders(*config, "resource", "directories", module.uri.fs_path());
  // The conventional root stands in only when no folders are configured. If folders are configured
  // but none exists, the result is empty.
  if (folders.empty()) {
    resources.push_back(Resource{Uri::file(product.conventional_resource_root(module))});
    return resources;
  }
  for (const auto& folder : folders) {
    auto resource = create(folder);
    // Missing folders are skipped silently; the rest keep their configured order.
    if (resource) resources.push_back(std::move(*resource));
  }
  return resources;
}

}  // namespace tessaly::resource
