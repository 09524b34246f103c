// Lexical path operations: they look at the text only, never at the file system, so they are the
// same code on every system, with the separators and roots of the one the module is built for.
#include <vector>

#include "utils/platform/fs.h"

namespace tessaly::utils::fs {

namespace {

#ifdef _WIN32
bool is_drive_letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/// The end of the share root `\\server\share` (with the separator after it, when there is one)
/// starting at `from`, the first character of the server's name.
std::size_t share_root_end(std::string_view path, std::size_t from) noexcept {
  std::size_t i = from;
  for (int names = 0; names < 2; ++names) {
    while (i < path.size() && !is_separator(path[i])) ++i;
    if (i < path.size()) ++i;  // the separator after the server's or the share's name
  }
  return i;
}
#endif

}  // namespace

std::size_t root_length(std::string_view path) noexcept {
#ifdef _WIN32
  // The prefix that hands a path to the system without any rewriting: what follows is a drive or,
  // after "UNC\", a share.
  if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && (path[2] == '?' || path[2] == '.') &&
      is_separator(path[3])) {
    const std::string_view rest = path.substr(4);
    if (rest.size() >= 4 && (rest[0] == 'U' || rest[0] == 'u') && (rest[1] == 'N' || rest[1] == 'n') &&
        (rest[2] == 'C' || rest[2] == 'c') && is_separator(rest[3]))
      return share_root_end(path, 8);
    const std::size_t drive = root_length(rest);
    return 4 + (drive > 0 ? drive : 0);
  }
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) return share_root_end(path, 2);
  if (!path.empty() && is_separator(path[0])) return 1;
  if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':')
    return path.size() >= 3 && is_separator(path[2]) ? 3 : 2;
  return 0;
#else
  return !path.empty() && path.front() == '/' ? 1 : 0;
#endif
}

std::size_t last_separator(std::string_view path) noexcept {
  for (std::size_t i = path.size(); i > 0; --i)
    if (is_separator(path[i - 1])) return i - 1;
  return std::string_view::npos;
}

std::string join(std::string_view base, std::string_view name) {
  if (root_length(name) > 0) return std::string(name);
  std::string out;
  out.reserve(base.size() + 1 + name.size());
  out.append(base);
  if (!base.empty() && !is_separator(base.back())) out.push_back(kSeparator);
  out.append(name);
  return out;
}

std::string normalize(std::string_view path) {
  const std::size_t root = root_length(path);
  std::vector<std::string_view> kept;  // names and ".." after the root, in order
  std::size_t i = root;
  while (i < path.size()) {
    if (is_separator(path[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view part = path.substr(i, end - i);
    i = end;
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();  // cancels the preceding normal name
      } else if (kept.empty() && root > 0) {
        // ".." of the root is the root
      } else {
        kept.push_back(part);  // nothing left to cancel in a relative path
      }
      continue;
    }
    kept.push_back(part);
  }
  if (root == 0 && kept.empty()) return std::string(1, '.');
  std::string out;
  for (const char c : path.substr(0, root)) out.push_back(is_separator(c) ? kSeparator : c);
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (k > 0) out.push_back(kSeparator);
    out.append(kept[k]);
  }
  return out;
}

}  // namespace tessaly::utils::fs
