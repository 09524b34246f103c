#include "utils/uri/uri.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "utils/text/utf8.h"
#include "utils/unicode/unicode.h"
#include "utils/url/host.h"
#include "utils/url/percent_encode.h"
#include "utils/url/punycode.h"

namespace tessaly::utils::uri {
namespace {

// Bytes written as %XX in the pieces of a file-system path: the URL Standard's C0 control set (C0
// controls, DEL and every byte of a non-ASCII character) plus space " # % / < > ? \ ` { }.
// Every other byte, ^ and | among them, is copied.
constexpr url::ByteSet kFilePathSet = url::kC0ControlSet.with(" \"#%/<>?\\`{}");

// A local path ending in a drive letter ("/C:" or "/C|") gets a "/" after it, so it names the drive's
// root rather than its current folder.
void finish_drive_letter(std::string& path) {
  const std::size_t n = path.size();
  if (n >= 3 && is_drive_letter(path[n - 2]) && (path[n - 1] == ':' || path[n - 1] == '|')) path += '/';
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

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Appends `name` with every byte of kFilePathSet written as %XX.
void append_encoded(std::string& out, std::string_view name) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (kFilePathSet.contains(b)) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
}

// A host as a Windows share path names its server: each Punycode label ("xn--...") decoded back to
// Unicode; a label that does not decode stays as it is.
std::string host_to_unicode(std::string_view host) {
  std::string out;
  std::u32string decoded;
  std::size_t pos = 0;
  while (true) {
    const std::size_t dot = std::min(host.find('.', pos), host.size());
    const std::string_view label = host.substr(pos, dot - pos);
    decoded.clear();
    if (label.size() > 4 && label.substr(0, 4) == "xn--" && url::punycode_decode(label.substr(4), decoded)) {
      for (char32_t c : decoded) unicode::append_utf8(out, c);
    } else {
      out += label;
    }
    if (dot == host.size()) break;
    out += '.';
    pos = dot + 1;
  }
  return out;
}

// Whether a decoded URL path begins with a drive: "/C:" followed by its end or a separator.
bool starts_with_drive(std::string_view path) {
  return path.size() >= 3 && path[0] == '/' && is_drive_letter(path[1]) && path[2] == ':' &&
         (path.size() == 3 || is_separator(path[3], PathStyle::Windows));
}

// The local path a URL denotes in the Windows style (see uri.h): its path percent-decoded with "\" for
// "/", the drive's "/" before "C:" left out, or the share path "\\host\..." of a file URL with a host.
std::string windows_local_path(const url::Url& url) {
  const std::string_view path = url.path();
  if (path.empty() || path.front() != '/') return {};
  std::string out;
  switch (url.host_type()) {
    case url::HostType::None:
    case url::HostType::Empty: break;
    case url::HostType::Domain:
    case url::HostType::Opaque:
      if (url.host() == "localhost") break;
      // Only a file URL names a share: another scheme's host is a server of that protocol.
      if (url.host_type() == url::HostType::Opaque || url.scheme() != "file") return {};
      out = "\\\\" + host_to_unicode(url.host());
      break;
    case url::HostType::IPv4:
    case url::HostType::IPv6:
      if (url.scheme() != "file") return {};
      out = "\\\\";
      out += url.host();
      break;
  }
  const std::string decoded = url::percent_decode(path);
  if (out.empty() && starts_with_drive(decoded)) {
    out.append(decoded, 1);
    if (out.size() == 2) out += '/';  // "C:" alone would be the drive's current folder, not its root
  } else {
    out += decoded;
  }
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::string local_path(const url::Url& url, PathStyle style) {
  return style == PathStyle::Windows ? windows_local_path(url) : local_path(url);
}

}  // namespace

Uri::Uri() : Uri(root(native_path_style())) {}

Uri Uri::root(PathStyle style) {
  static const auto make = [](PathStyle made_style) {
    auto url = url::Url::from_file_href("file:///");
    return std::make_shared<const State>(
        State{std::move(*url), std::string(1, preferred_separator(made_style)), made_style});
  };
  static const std::shared_ptr<const State> posix = make(PathStyle::Posix);
  static const std::shared_ptr<const State> windows = make(PathStyle::Windows);
  return Uri(style == PathStyle::Windows ? windows : posix);
}

Uri Uri::from_url(url::Url url, PathStyle style) {
  std::string fs_path = local_path(url, style);
  return Uri(std::make_shared<const State>(State{std::move(url), std::move(fs_path), style}));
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
  if (!url) return root(PathStyle::Posix);
  return Uri(std::make_shared<const State>(State{std::move(*url), std::move(fs_path), PathStyle::Posix}));
}

std::optional<Uri> Uri::from_windows_path(std::string_view path) {
  constexpr PathStyle kStyle = PathStyle::Windows;
  const auto sep = [&](std::size_t i) { return i < path.size() && is_separator(path[i], kStyle); };
  const auto drive_at = [&](std::size_t i) {
    return i + 1 < path.size() && is_drive_letter(path[i]) && path[i + 1] == ':' &&
           (i + 2 == path.size() || sep(i + 2));
  };
  enum class Root { Drive, Share, CurrentDrive };
  Root root_kind;
  std::size_t at = 0;  // where the drive, the server's name or the first name begins
  if (sep(0) && sep(1) && path.size() > 3 && path[2] == '?' && sep(3)) {
    // "\\?\" hands a path to the system as it is; what follows is a drive path, or "UNC\" and a share.
    if (path.size() > 8 && ascii_iequals(path.substr(4, 3), "UNC") && sep(7) && !sep(8)) {
      root_kind = Root::Share;
      at = 8;
    } else if (drive_at(4)) {
      root_kind = Root::Drive;
      at = 4;
    } else {
      return std::nullopt;
    }
  } else if (sep(0) && sep(1)) {
    if (!(path.size() > 2 && !sep(2))) return std::nullopt;  // "\\" alone, or three separators
    root_kind = Root::Share;
    at = 2;
  } else if (sep(0)) {
    root_kind = Root::CurrentDrive;
  } else if (drive_at(0)) {
    root_kind = Root::Drive;
  } else {
    return std::nullopt;
  }

  std::string href = "file://";
  std::optional<url::Host> host;
  std::size_t names_start = at;
  if (root_kind == Root::Share) {
    std::size_t server_end = at;
    while (server_end < path.size() && !sep(server_end)) ++server_end;
    // The server's name is a URL host: lowercased, in Punycode, an IPv4 or IPv6 address as the URL
    // Standard writes it; "localhost" is the empty host of a file URL.
    host = url::parse_host(path.substr(at, server_end - at), false);
    if (!host || host->type == url::HostType::Empty || host->type == url::HostType::Opaque) return root(kStyle);
    if (host->type == url::HostType::Domain && host->serialized == "localhost") {
      host.reset();
    } else {
      href += host->serialized;
    }
    names_start = server_end;
  } else if (root_kind == Root::Drive) {
    href += '/';
    href += path[at];
    href += ':';
    names_start = at + 2;
  }

  // Names between separators; empty and "." names dropped; ".." removes the name before it, never the
  // share's name.
  std::vector<std::string_view> names;
  const std::size_t floor = root_kind == Root::Share ? 1 : 0;
  for (std::size_t pos = names_start; pos < path.size();) {
    std::size_t end = pos;
    while (end < path.size() && !sep(end)) ++end;
    const std::string_view name = path.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (names.size() > floor) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  for (std::string_view name : names) {
    href += '/';
    append_encoded(href, name);
  }
  if (names.empty()) href += '/';
  auto url = host ? url::Url::from_file_href(std::move(href), host->type) : url::Url::from_file_href(std::move(href));
  if (!url) return root(kStyle);
  return from_url(std::move(*url), kStyle);
}

Uri Uri::file(std::string_view path, PathStyle style) {
  if (style == PathStyle::Windows) {
    if (auto made = from_windows_path(path)) return std::move(*made);
  } else if (!path.empty() && path.front() == '/') {
    return from_absolute_path(path);
  }
  return parse(path, style);
}

Uri Uri::parse(std::string_view value, PathStyle style) {
  if (auto url = url::parse(value)) return from_url(std::move(*url), style);
  return root(style);
}

Uri Uri::dirname(const Uri& uri) { return file(parent_path(uri.fs_path(), uri.style()), uri.style()); }

std::string Uri::basename(const Uri& uri) {
  const std::string_view path = uri.path();
  if (path.empty() || path.front() != '/') return {};
  return std::string(path.substr(path.rfind('/') + 1));
}

bool Uri::is_equal(const Uri& other) const {
  if (state_ == other.state_) return true;
  const std::string& a = fs_path();
  const std::string& b = other.fs_path();
  if (a == b || same_components(a, b, style())) return true;
  return to_string() == other.to_string();
}

std::string Uri::fs_path_text() const { return text::to_valid_utf8(fs_path()); }

}  // namespace tessaly::utils::uri
