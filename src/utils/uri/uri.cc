#include "utils/uri/uri.h"

#include <algorithm>
#include <optional>

#include "utils/text/utf8.h"
#include "utils/url/percent_encode.h"

namespace tessaly::utils::uri {
namespace {

// Bytes written as %XX in the pieces of a file-system path: the URL Standard's C0 control set (C0
// controls, DEL and every byte of a non-ASCII character) plus space " # % / < > ? \ ` { }.
// Every other byte, ^ and | among them, is copied.
constexpr url::ByteSet kFilePathSet = url::kC0ControlSet.with(" \"#%/<>?\\`{}");

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A local path ending in a drive letter ("/C:" or "/C|") gets a "/" after it, so it names the drive's
// root rather than its current folder.
void finish_drive_letter(std::string& path) {
  const std::size_t n = path.size();
  if (n >= 3 && is_ascii_alpha(path[n - 2]) && (path[n - 1] == ':' || path[n - 1] == '|')) path += '/';
}

// The local path a URL denotes: its path percent-decoded, when the path is not opaque and the host is
// absent, empty or "localhost". The scheme plays no part.
std::string local_path(const url::Url& url) {
  const std::string_view path = url.path();
  if (path.empty() || path.front() != '/') return {};
  switch (url.host_type()) {
    case url::HostType::None:
    case url::HostType::Empty: break;
    case url::HostType::Domain:
    case url::HostType::Opaque:
      if (url.host() != "localhost") return {};
      break;
    case url::HostType::IPv4:
    case url::HostType::IPv6: return {};
  }
  // Decoding the whole path equals decoding each "/"-separated piece: a decoded %2F only adds bytes.
  std::string out = url::percent_decode(path);
  finish_drive_letter(out);
  return out;
}

// Walks the components of a path: first the root (when it begins with "/"), then every piece between
// separators that is neither empty nor ".".
class Components {
 public:
  explicit Components(std::string_view path) : path_(path), root_(!path.empty() && path.front() == '/') {}

  bool has_root() const { return root_; }

  /// The next piece, or nullopt after the last.
  std::optional<std::string_view> next() {
    while (pos_ < path_.size()) {
      std::size_t end = path_.find('/', pos_);
      if (end == std::string_view::npos) end = path_.size();
      const std::string_view piece = path_.substr(pos_, end - pos_);
      pos_ = end + 1;
      if (!piece.empty() && piece != ".") return piece;
    }
    return std::nullopt;
  }

 private:
  std::string_view path_;
  bool root_;
  std::size_t pos_ = 0;
};

bool same_components(std::string_view a, std::string_view b) {
  Components ca(a), cb(b);
  if (ca.has_root() != cb.has_root()) return false;
  while (true) {
    const auto pa = ca.next();
    const auto pb = cb.next();
    if (pa != pb) return false;
    if (!pa) return true;
  }
}

// Length of `path` once trailing separators and trailing "." pieces are removed.
std::size_t trim_end(std::string_view path, std::size_t end) {
  while (end > 0) {
    if (path[end - 1] == '/') {
      --end;
    } else if (path[end - 1] == '.' && (end == 1 || path[end - 2] == '/')) {
      --end;
    } else {
      break;
    }
  }
  return end;
}

// The parent folder's text of a local path; "." when the path has no last piece (empty, or the root).
std::string parent_text(std::string_view path) {
  const std::size_t end = trim_end(path, path.size());
  if (end == 0) return ".";
  const std::size_t slash = path.rfind('/', end - 1);
  if (slash == std::string_view::npos) return ".";
  const std::size_t parent_end = trim_end(path, slash);
  if (parent_end == 0) return path.front() == '/' ? "/" : ".";
  return std::string(path.substr(0, parent_end));
}

}  // namespace

Uri::Uri() {
  static const std::shared_ptr<const State> root = [] {
    auto url = url::Url::from_file_href("file:///");
    return std::make_shared<const State>(State{std::move(*url), "/"});
  }();
  state_ = root;
}

Uri Uri::from_url(url::Url url) {
  std::string fs_path = local_path(url);
  return Uri(std::make_shared<const State>(State{std::move(url), std::move(fs_path)}));
}

Uri Uri::from_absolute_path(std::string_view path) {
  // Pieces are split on "/"; empty pieces (leading, repeated and trailing separators) and "." pieces
  // are dropped, ".." stays. The first pass sizes both outputs, the second writes them.
  const auto kept = [](std::string_view piece) { return !piece.empty() && piece != "."; };
  const auto for_each_piece = [&](auto&& visit) {
    std::size_t pos = 0;
    while (pos < path.size()) {
      std::size_t end = path.find('/', pos);
      if (end == std::string_view::npos) end = path.size();
      const std::string_view piece = path.substr(pos, end - pos);
      if (kept(piece)) visit(piece);
      pos = end + 1;
    }
  };
  constexpr std::string_view kPrefix = "file://";
  std::size_t href_size = kPrefix.size();
  std::size_t fs_size = 0;
  for_each_piece([&](std::string_view piece) {
    href_size += 1 + piece.size();
    for (char c : piece) href_size += kFilePathSet.contains(static_cast<unsigned char>(c)) ? 2u : 0u;
    fs_size += 1 + piece.size();
  });
  if (fs_size == 0) {
    ++href_size;
    ++fs_size;
  }
  std::string href(href_size, '\0');
  std::string fs_path(fs_size, '/');
  char* h = href.data();
  char* f = fs_path.data();
  h = std::copy(kPrefix.begin(), kPrefix.end(), h);
  *h = '/';  // the root, when no piece follows
  for_each_piece([&](std::string_view piece) {
    constexpr char kHex[] = "0123456789ABCDEF";
    *h++ = '/';
    for (char c : piece) {
      const auto b = static_cast<unsigned char>(c);
      if (kFilePathSet.contains(b)) {
        *h++ = '%';
        *h++ = kHex[b >> 4];
        *h++ = kHex[b & 15];
      } else {
        *h++ = c;
      }
    }
    // The local path is the URL path decoded, which gives back each piece as written.
    *f++ = '/';
    f = std::copy(piece.begin(), piece.end(), f);
  });
  finish_drive_letter(fs_path);
  auto url = url::Url::from_file_href(std::move(href));
  if (!url) return Uri();
  return Uri(std::make_shared<const State>(State{std::move(*url), std::move(fs_path)}));
}

Uri Uri::file(std::string_view path) {
  if (!path.empty() && path.front() == '/') return from_absolute_path(path);
  if (auto url = url::parse(path)) return from_url(std::move(*url));
  return Uri();
}

Uri Uri::parse(std::string_view value) {
  if (auto url = url::parse(value)) return from_url(std::move(*url));
  return Uri();
}

Uri Uri::dirname(const Uri& uri) { return file(parent_text(uri.fs_path())); }

std::string Uri::basename(const Uri& uri) {
  const std::string_view path = uri.path();
  if (path.empty() || path.front() != '/') return {};
  return std::string(path.substr(path.rfind('/') + 1));
}

bool Uri::is_equal(const Uri& other) const {
  if (state_ == other.state_) return true;
  const std::string& a = fs_path();
  const std::string& b = other.fs_path();
  if (a == b || same_components(a, b)) return true;
  return to_string() == other.to_string();
}

std::string Uri::fs_path_text() const { return text::to_valid_utf8(fs_path()); }

}  // namespace tessaly::utils::uri
