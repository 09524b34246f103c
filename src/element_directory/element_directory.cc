/*
 * Resolves the "element" child of a resource directory, giving a result only if it is a directory
 * at the time of the call.
 */
#include "element_directory/element_directory.h"

#include "utils/platform/fs.h"

namespace tessaly::element_directory {

std::optional<ElementDirectory> ElementDirectory::from(const resource_directory::ResourceDirectory& directory) {
  const std::string& folder = directory.uri.fs_path();
  // With an empty path the join below would name a relative "element", looked up from the working
  // directory.
  if (folder.empty()) return std::nullopt;
  auto uri = utils::uri::Uri::file(utils::fs::join(folder, "element"));
  if (!utils::fs::is_directory(uri.fs_path())) return std::nullopt;
  return ElementDirectory{std::move(uri)};
}

}  // namespace tessaly::element_directory
