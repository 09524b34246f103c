// Helpers for the model tests: build profile texts and the paths of a list of results.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "utils/platform/fs.h"
#include "utils/uri/uri.h"

namespace tessaly::test {

/// A project build profile listing modules by their srcPath.
inline std::string project_profile(const std::vector<std::string_view>& src_paths) {
  std::string text = "{ app: {}, modules: [";
  for (const auto path : src_paths) text.append("{ srcPath: '").append(path).append("' },");
  return text + "] }";
}

/// The fs path of `uri` relative to `root` ("" for root itself; other paths whole), its separators
/// written as "/" whatever the system's are.
inline std::string relative_path(const utils::uri::Uri& uri, const std::string& root) {
  const std::string& path = uri.fs_path();
  if (path == root) return "";
  const bool below = path.starts_with(root) && path.size() > root.size() && utils::fs::is_separator(path[root.size()]);
  std::string rest = below ? path.substr(root.size() + 1) : path;
  for (char& c : rest)
    if (utils::fs::is_separator(c)) c = '/';
  return rest;
}

/// relative_path of every Uri, or of the `uri` of every value.
template <class T>
std::vector<std::string> relative_paths(const std::vector<T>& values, const std::string& root) {
  std::vector<std::string> paths;
  for (const auto& value : values) {
    if constexpr (std::is_same_v<T, utils::uri::Uri>) paths.push_back(relative_path(value, root));
    else paths.push_back(relative_path(value.uri, root));
  }
  return paths;
}

}  // namespace tessaly::test
