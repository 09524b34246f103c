// ResourceDirectory: a directory directly inside a resource root: "base", "rawfile", "resfile" or a
// directory whose name is a valid list of qualifiers.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "resource/resource.h"
#include "utils/json/json_value.h"
#include "utils/uri/uri.h"

namespace tessaly::resource_directory {

/// Whether a directory name is one of the fixed names or a name the qualifier analysis accepts.
bool qualifies(std::string_view name);

struct ResourceDirectory {
  utils::uri::Uri uri;

  /// The directory at `location` when it exists (links followed) and its name qualifies, or nothing.
  static std::optional<ResourceDirectory> create(std::string_view location);
  /// The qualifying directories of the resource root in listing order; links are never taken.
  static std::vector<ResourceDirectory> find_all(const resource::Resource& resource);

  /// The fixed name as a string, or an array of {"qualifier_type", "qualifier_value"} objects.
  utils::json::JsonValue get_qualifiers() const;
  utils::uri::Uri get_uri() const { return uri; }
};

}  // namespace tessaly::resource_directory
