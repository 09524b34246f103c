/*
 * Builds "file" URLs from already serialised text by recording where the host and path lie,
 * without parsing or re-encoding. Each overload checks the text's shape, fills in the offsets,
 * then takes over the string.
 */
#include "utils/url/url.h"

namespace tessaly::utils::url {

std::optional<Url> Url::from_file_href(std::string href) {
  constexpr std::string_view kPrefix = "file://";
  // The size test runs first, which keeps the read of the byte after the prefix in range.
  if (href.size() <= kPrefix.size() || std::string_view(href).substr(0, kPrefix.size()) != kPrefix ||
      href[kPrefix.size()] != '/') {
    return std::nullopt;
  }
  const std::string_view path = std::string_view(href).substr(kPrefix.size());
  // The query and fragment offsets stay kNone, so a "?" or "#" let through would count as path.
  if (path.find('?') != std::string_view::npos || path.find('#') != std::string_view::npos) return std::nullopt;
  Url url;
  url.scheme_end_ = 4;
  url.username_start_ = url.username_end_ = url.password_start_ = url.password_end_ = url.host_start_ = url.host_end_ =
      url.path_start_ = kPrefix.size();
  url.path_end_ = href.size();
  url.special_ = true;
  url.host_type_ = HostType::Empty;
  // Moved last because path_end_ needs href.size() beforehand.
  url.href_ = std::move(href);
  return url;
}

std::optional<Url> Url::from_file_href(std::string href, HostType host_type) {
  constexpr std::string_view kPrefix = "file://";
  if (host_type != HostType::Domain && host_type != HostType::IPv4 && host_type != HostType::IPv6) return std::nullopt;
  if (href.size() <= kPrefix.size() || std::string_view(href).substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const std::size_t slash = href.find('/', kPrefix.size());
  // A slash at offset 7 means an empty host, which the other overload handles.
  if (slash == std::string::npos || slash == kPrefix.size()) return std::nullopt;
  const std::string_view path = std::string_view(href).substr(slash);
  if (path.find('?') != std::string_view::npos || path.find('#') != std::string_view::npos) return std::nullopt;
  Url url;
  url.scheme_end_ = 4;
  url.username_start_ = url.username_end_ = url.password_start_ = url.password_end_ = url.host_start_ = kPrefix.size();
  url.host_end_ = url.path_start_ = slash;
  url.path_end_ = href.size();
  url.special_ = true;
  url.host_type_ = host_type;
  url.href_ = std::move(href);
  return url;
}

}  // namespace tessaly::utils::url
