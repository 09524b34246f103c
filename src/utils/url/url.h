// Url: an absolute URL as its serialised text plus the boundaries of its components; parse() is the URL
// Standard's basic URL parser used without a base URL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utils/url/host.h"

namespace tessaly::utils::url {

/// An absolute URL. Immutable once made; the getters are views into href() and cost no reparse.
/// The views stay valid as long as the Url they came from.
class Url {
 public:
  /// The serialised URL (https://url.spec.whatwg.org/#concept-url-serializer).
  const std::string& href() const noexcept { return href_; }
  /// The scheme, lowercase, without the ":".
  std::string_view scheme() const noexcept { return view(0, scheme_end_); }
  /// The username as serialised (percent-encoded); "" when none.
  std::string_view username() const noexcept { return view(username_start_, username_end_); }
  /// The password as serialised; "" when none.
  std::string_view password() const noexcept { return view(password_start_, password_end_); }
  /// The serialised host: a domain, an opaque host, dotted IPv4, or IPv6 in brackets; "" when the host is
  /// null or empty (see host_type()).
  std::string_view host() const noexcept { return view(host_start_, host_end_); }
  HostType host_type() const noexcept { return host_type_; }
  /// The port, absent when the URL has none or the text gave the scheme's default port.
  std::optional<std::uint16_t> port() const noexcept {
    return has_port_ ? std::optional<std::uint16_t>(port_) : std::nullopt;
  }
  /// The serialised path: "/"-joined segments, or the opaque path itself.
  std::string_view path() const noexcept { return view(path_start_, path_end_); }
  bool has_opaque_path() const noexcept { return opaque_path_; }
  /// The query without its "?"; nullopt when the URL has none ("" for a bare "?").
  std::optional<std::string_view> query() const noexcept {
    if (query_start_ == kNone) return std::nullopt;
    return view(query_start_, fragment_start_ == kNone ? href_.size() : fragment_start_ - 1);
  }
  /// The fragment without its "#"; nullopt when the URL has none ("" for a bare "#").
  std::optional<std::string_view> fragment() const noexcept {
    if (fragment_start_ == kNone) return std::nullopt;
    return view(fragment_start_, href_.size());
  }
  /// Whether the scheme is one of ftp, file, http, https, ws and wss.
  bool is_special() const noexcept { return special_; }

  /// A "file" URL with an empty host made from `href` without parsing it: `href` must be "file://"
  /// followed by a path that begins with "/", already percent-encoded, without "?" or "#". The path is
  /// kept as written ("." and ".." segments included). nullopt when `href` has another shape.
  static std::optional<Url> from_file_href(std::string href);
  /// As from_file_href, for a "file" URL with a host: `href` is "file://", the host as parse_host
  /// serialises it (a domain, dotted IPv4 or IPv6 in brackets, never empty) and then the path. `host_type`
  /// is the host's kind (Domain, IPv4 or IPv6). nullopt when `href` has another shape.
  static std::optional<Url> from_file_href(std::string href, HostType host_type);

  friend bool operator==(const Url& a, const Url& b) noexcept { return a.href_ == b.href_; }

 private:
  friend class Parser;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Only the parser and from_file_href make Urls, so every Url is an absolute URL.
  Url() = default;

  std::string_view view(std::size_t begin, std::size_t end) const noexcept {
    return std::string_view(href_).substr(begin, end - begin);
  }

  std::string href_;
  std::size_t scheme_end_ = 0;
  std::size_t username_start_ = 0, username_end_ = 0;
  std::size_t password_start_ = 0, password_end_ = 0;
  std::size_t host_start_ = 0, host_end_ = 0;
  std::size_t path_start_ = 0, path_end_ = 0;
  std::size_t query_start_ = kNone;     ///< first byte after "?", or kNone
  std::size_t fragment_start_ = kNone;  ///< first byte after "#", or kNone
  std::uint16_t port_ = 0;
  bool has_port_ = false;
  bool opaque_path_ = false;
  bool special_ = false;
  HostType host_type_ = HostType::None;
};

/// https://url.spec.whatwg.org/#concept-basic-url-parser with no base URL, no encoding override and no
/// state override. `input` is any bytes: it is read as UTF-8 with every invalid sequence taken as U+FFFD.
/// nullopt when the text is not an absolute URL. Runs in time linear in the input length.
std::optional<Url> parse(std::string_view input);

}  // namespace tessaly::utils::url
