// ElementDirectory: the "element" folder directly inside a resource directory.
#pragma once

#include <optional>
#include <string_view>

#include "resource_directory/resource_directory.h"
#include "utils/uri/uri.h"

namespace tessaly::element_directory {

struct ElementDirectory {
  utils::uri::Uri uri;

  /// The "element" folder of the resource directory when it is a directory (links followed), or nothing.
  static std::optional<ElementDirectory> from(const resource_directory::ResourceDirectory& directory);

  utils::uri::Uri get_uri() const { return uri; }
};

}  // namespace tessaly::element_directory
