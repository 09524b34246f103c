#include "resource/resource.h"

#include "utils/fs/fs.h"

namespace tessaly::resource {

using utils::uri::Uri;

namespace {

binding::Result<std::optional<Resource>> construct(const binding::ParentRef<product::Product>& product,
                                                   std::string_view location) {
  Uri uri = Uri::file(location);
  if (uri.fs_path().empty() || !utils::fs::is_directory(uri.fs_path())) return std::optional<Resource>();
  TRY(auto reference, product.copy());
  return std::optional<Resource>(Resource{std::move(uri), std::move(reference)});
}

}  // namespace

binding::Result<std::optional<Resource>> Resource::create(binding::ParentRef<product::Product> product,
                                                          std::string_view location) {
  return construct(product, location);
}

binding::Result<std::vector<Resource>> Resource::find_all(binding::ParentRef<product::Product> product) {
  std::vector<Resource> resources;
  const auto* config = product->current_target_config();
  if (config == nullptr) return resources;
  const auto& module_folder = product->module->uri.fs_path();
  const auto folders = product::Product::configured_folders(*config, "resource", "directories", module_folder);
  if (folders.empty()) {
    TRY(auto reference, product.copy());
    resources.push_back(Resource{Uri::file(product->conventional_resource_root()), std::move(reference)});
    return resources;
  }
  for (const auto& folder : folders) {
    TRY(auto resource, construct(product, folder));
    if (resource) resources.push_back(std::move(*resource));
  }
  return resources;
}

}  // namespace tessaly::resource
