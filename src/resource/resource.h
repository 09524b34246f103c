// Resource: one resource root of a product, the folder holding its resource directories.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "module/module.h"
#include "product/product.h"
#include "utils/uri/uri.h"

namespace tessaly::resource {

struct Resource {
  utils::uri::Uri uri;

  /// The resource root at `location` when it is an existing directory (links followed), or nothing.
  static std::optional<Resource> create(std::string_view location);
  /// The roots of `product` as found in `module`, the module it belongs to: the configured roots that
  /// exist as directories, or else the conventional root, untested; none when the module has no such target.
  static std::vector<Resource> find_all(const product::Product& product, const module::Module& module);

  utils::uri::Uri get_uri() const { return uri; }
};

}  // namespace tessaly::resource
