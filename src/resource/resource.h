// Resource: one resource root of a product, the folder holding its resource directories.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "binding/error.h"
#include "binding/parent_ref.h"
#include "product/product.h"
#include "utils/uri/uri.h"

namespace tessaly::resource {

struct Resource {
  static constexpr std::string_view kJsName = "Resource";
  static constexpr std::string_view kTypeName = "tessaly::resource::Resource";

  utils::uri::Uri uri;
  binding::ParentRef<product::Product> product;

  /// The resource root at `location` when it is an existing directory (links followed), or nothing.
  static binding::Result<std::optional<Resource>> create(binding::ParentRef<product::Product> product,
                                                         std::string_view location);
  /// The configured roots that exist as directories, or else the conventional root, untested.
  static binding::Result<std::vector<Resource>> find_all(binding::ParentRef<product::Product> product);

  const binding::ParentRef<product::Product>& get_product() const { return product; }
  utils::uri::Uri get_uri() const { return uri; }
};

}  // namespace tessaly::resource
