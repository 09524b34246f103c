#include "utils/uri/path_style.h"

#include <optional>

namespace tessaly::utils::uri {
namespace {

char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The end of `path` once trailing separators and trailing "." names are removed, never going below
// `floor` (the end of the root).
std::size_t trim_end(std::string_view path, std::size_t end, std::size_t floor, PathStyle style) noexcept {
  while (end > floor) {
    if (is_separator(path[end - 1], style)) {
      --end;
    } else if (path[end - 1] == '.' && (end - 1 == floor || is_separator(path[end - 2], style))) {
      --end;
    } else {
      break;
    }
  }
  return end;
}

// Walks the components of a path: first its root, then every name between separators that is neither
// empty nor ".".
class Components {
 public:
  Components(std::string_view path, PathStyle style)
      : path_(path), style_(style), root_(path.substr(0, root_length(path, style))), pos_(root_.size()) {}

  /// Whether both roots name the same place: Posix roots are "/" or nothing; Windows roots are compared
  /// with "/" and "\" alike, without regard to ASCII case and without their closing separator.
  bool same_root(const Components& other) const noexcept {
    std::string_view a = root_, b = other.root_;
    if (style_ == PathStyle::Windows) {
      if (a.size() > 1 && is_separator(a.back(), style_)) a.remove_suffix(1);
      if (b.size() > 1 && is_separator(b.back(), style_)) b.remove_suffix(1);
    }
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const bool separators = is_separator(a[i], style_) && is_separator(b[i], style_);
      if (!separators && ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
  }

  /// The next name, or nullopt after the last.
  std::optional<std::string_view> next() noexcept {
    while (pos_ < path_.size()) {
      std::size_t end = pos_;
      while (end < path_.size() && !is_separator(path_[end], style_)) ++end;
      const std::string_view name = path_.substr(pos_, end - pos_);
      pos_ = end + 1;
      if (!name.empty() && name != ".") return name;
    }
    return std::nullopt;
  }

 private:
  std::string_view path_;
  PathStyle style_;
  std::string_view root_;
  std::size_t pos_;
};

}  // namespace

std::size_t root_length(std::string_view path, PathStyle style) noexcept {
  if (path.empty()) return 0;
  if (style == PathStyle::Posix) return path.front() == '/' ? 1 : 0;
  const auto sep = [&](std::size_t i) { return i < path.size() && is_separator(path[i], style); };
  if (sep(0) && sep(1) && path.size() > 2 && !sep(2)) {
    // A share: the server's name, a separator, the share's name and the separator after it.
    std::size_t i = 2;
    for (int names = 0; names < 2 && i < path.size(); ++names) {
      while (i < path.size() && !sep(i)) ++i;
      if (i < path.size()) ++i;
    }
    return i;
  }
  if (sep(0)) return 1;
  if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') return sep(2) ? 3 : 2;
  return 0;
}

std::string parent_path(std::string_view path, PathStyle style) {
  const std::size_t root = root_length(path, style);
  const auto root_or_dot = [&] { return root > 0 ? std::string(path.substr(0, root)) : std::string("."); };
  const std::size_t end = trim_end(path, path.size(), root, style);
  if (end <= root) return root_or_dot();
  std::size_t start = end;  // of the last name
  while (start > root && !is_separator(path[start - 1], style)) --start;
  if (start == root) return root_or_dot();
  const std::size_t parent_end = trim_end(path, start - 1, root, style);
  if (parent_end <= root) return root_or_dot();
  return std::string(path.substr(0, parent_end));
}

bool same_components(std::string_view a, std::string_view b, PathStyle style) {
  Components ca(a, style), cb(b, style);
  if (!ca.same_root(cb)) return false;
  while (true) {
    const auto na = ca.next();
    const auto nb = cb.next();
    if (na != nb) return false;
    if (!na) return true;
  }
}

}  // namespace tessaly::utils::uri
