/*
 * Recognises resource directories by their names and describes those names as JSON. Creating one
 * directory and scanning a whole root both go through the same name test, and only the URI is
 * kept, so the qualifiers are worked out from its last component again on each request.
 */
#include "resource_directory/resource_directory.h"

#include "utils/platform/fs.h"
#include "utils/qualifier/utils_impl/utils_impl.h"
#include "utils/text/utf8.h"

namespace tessaly::resource_directory {

using utils::json::JsonArray;
using utils::json::JsonObject;
using utils::json::JsonValue;
using utils::uri::Uri;
namespace qualifier = utils::qualifier::utils_impl;

namespace {

// The match is exact and case-sensitive: "Base" is not fixed and is left to the qualifier
// analysis.
bool is_fixed_name(std::string_view name) { return name == "base" || name == "rawfile" || name == "resfile"; }

/// The last component of a path when it is a normal name; empty when the path ends in the root or "..".
std::string_view last_name(std::string_view path) {
  while (path.size() > 1 && utils::fs::is_separator(path.back())) path.remove_suffix(1);
  // Trailing separators are gone by now, so "/data/base//" gives "base"; a lone "/" keeps its one
  // character and gives an empty name.
  const auto slash = utils::fs::last_separator(path);
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "." || name == "..") return {};
  return name;
}

}  // namespace

bool qualifies(std::string_view name) { return is_fixed_name(name) || !qualifier::analyze_qualifier(name).empty(); }

std::optional<ResourceDirectory> ResourceDirectory::create(std::string_view location) {
  Uri uri = Uri::file(location);
  // Checks the path the URI holds, not the raw `location`, so the directory tested is the one
  // stored.
  if (uri.fs_path().empty() || !utils::fs::is_directory(uri.fs_path())) return std::nullopt;
  if (!qualifies(Uri::basename(uri))) return std::nullopt;
  return ResourceDirectory{std::move(uri)};
}

std::vector<ResourceDirectory> ResourceDirectory::find_all(const resource::Resource& resource) {
  std::vector<ResourceDirectory> directories;
  const std::string& root = resource.uri.fs_path();
  if (root.empty()) return directories;
  std::vector<std::string> names;
  utils::fs::list_directory(root, [&](std::string_view name, utils::fs::FileType type) {
    if (type != utils::fs::FileType::Directory) return;
    std::string text = utils::text::to_valid_utf8(name);
    if (qualifies(text)) names.push_back(std::move(text));
  });
  directories.reserve(names.size());
  for (const auto& name : names) directories.push_back(ResourceDirectory{Uri::file(utils::fs::join(root, name))});
  return directories;
}

JsonValue ResourceDirectory::get_qualifiers() const {
  const std::string_view name = last_name(uri.fs_path());
  // Fixed names must leave here, as they carry no qualifiers to list.
  if (is_fixed_name(name)) return JsonValue(std::string(name));
  JsonArray list;
  // The entries belong to this loop's temporary result, so their values can be moved out; an empty
  // analysis gives an empty array.
  for (auto& entry : qualifier::analyze_qualifier(name)) {
    JsonObject object;
    object.emplace("qualifier_type", std::string(qualifier::qualifier_type_name(entry.type)));
    object.emplace("qualifier_value", std::move(entry.value));
    list.emplace_back(std::move(object));
  }
  return JsonValue(std::move(list));
}

}  // namespace tessaly::resource_directory
