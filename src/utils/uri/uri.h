// Uri: the location value, an absolute URL together with the local file-system path it denotes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "utils/uri/path_style.h"
#include "utils/url/url.h"

namespace tessaly::utils::uri {

/// An absolute URL (`url`) and the local path it denotes (`fs_path`, bytes, empty when it denotes none).
/// Immutable: copies share one state, so copying costs a reference count and nothing else; a moved-from
/// Uri stays a valid copy. Every text gives a Uri; when no URL can be made the Uri is the root "file:///"
/// (whose fs_path is "/", or "\" in the Windows style), which is also what a default-constructed Uri holds.
/// The string views returned by the getters stay valid as long as this Uri or any copy of it lives.
///
/// Every Uri is made in a path style (path_style.h), native_path_style() unless the factory is told
/// otherwise; the style decides how paths are read by file() and how fs_path is written, and dirname and
/// is_equal read fs_path in it. The URL text itself is the same in both styles.
///
/// Windows style, in short (`file:///C:/ws/app` <-> `C:\ws\app`, `file://srv/share/x` <->
/// `\\srv\share\x`):
/// - file() takes "\" and "/" as separators; a drive path "C:\ws" (the letter's case kept, "C:" alone
///   meaning the drive's root) becomes "file:///C:/ws", a share "\\srv\share\x" (or the long form
///   "\\?\UNC\srv\share\x") becomes "file://srv/share/x" with the server's name as a URL host, a
///   path rooted at "\" becomes "file:///ws" without a drive, and "\\?\C:\ws" is "C:\ws". Each name is
///   percent-encoded, and empty and "." names are dropped (a trailing separator too), as in the Posix
///   style; ".." removes the name before it (as Windows itself does when
///   it opens a path; it stays in the Posix style, where a symbolic link makes the parent another
///   folder), and never goes above the drive or share. Text of any other form (a relative path, "C:ws",
///   "\\\x") is URL text, as in the Posix style.
/// - fs_path writes "\" only: "file:///C:/x" and "file://localhost/C:/x" give "C:\x", "file:///C:"
///   gives "C:\"; a file URL with a host gives the share path "\\host\..." (a Punycode host written back
///   in Unicode); a URL of another scheme with a host other than "localhost" denotes no local path. A
///   path without a drive ("file:///ws/app") gives "\ws\app", rooted at the current drive, as Windows
///   reads that path. Encoded separators (%2F, %5C) are decoded and separate names.
class Uri {
 public:
  /// The root "file:///", in the native style.
  Uri();
  Uri(const Uri&) = default;
  Uri& operator=(const Uri&) = default;
  // Moves copy the shared pointer, so the source keeps its value.
  Uri(Uri&& other) noexcept : state_(other.state_) {}
  Uri& operator=(Uri&& other) noexcept {
    state_ = other.state_;
    return *this;
  }
  ~Uri() = default;

  /// An absolute path (Posix: non-empty, beginning with "/"; Windows: see above) becomes a "file" URL
  /// built directly from its pieces (empty and "." pieces dropped, ".." kept in the Posix style, each byte
  /// of the percent-encode set in uri.cc written as %XX); any other text is parsed as URL text, and text
  /// that is not a URL gives "file:///".
  static Uri file(std::string_view path, PathStyle style = native_path_style());
  /// `value` parsed as URL text without a base; text that is not an absolute URL gives "file:///". The
  /// text is never read as a path, in either style: "C:\ws" is a URL of the scheme "c".
  static Uri parse(std::string_view value, PathStyle style = native_path_style());
  /// Uri::file of the parent folder of `uri`'s fs_path (parent_path in `uri`'s style, a root being its own
  /// parent), in that style; "file:///" when it has none.
  static Uri dirname(const Uri& uri);
  /// The last segment of `uri`'s path, still percent-encoded; "" for an opaque or empty path.
  static std::string basename(const Uri& uri);

  /// True when both fs_paths have the same components (same_components in this Uri's style: root, then
  /// the pieces between separators without empty and "." pieces) or, failing that, the same href. Two
  /// Uris without local paths are equal.
  bool is_equal(const Uri& other) const;

  /// The serialised URL.
  const std::string& to_string() const { return state_->url.href(); }
  /// The scheme, lowercase, without ':'.
  std::string_view scheme() const { return state_->url.scheme(); }
  std::string_view username() const { return state_->url.username(); }
  std::string_view password() const { return state_->url.password(); }
  /// "" when the URL has no host or an empty one; IPv6 addresses in brackets.
  std::string_view host() const { return state_->url.host(); }
  /// 0 when the URL has no port (a default port given in the text included).
  std::uint16_t port() const { return state_->url.port().value_or(0); }
  /// The serialised path, or the opaque path.
  std::string_view path() const { return state_->url.path(); }
  /// "" when none, without '?'.
  std::string_view query() const { return state_->url.query().value_or(std::string_view()); }
  /// "" when none, without '#'.
  std::string_view fragment() const { return state_->url.fragment().value_or(std::string_view()); }
  /// The local path as bytes (may be invalid UTF-8 where percent-decoding made it so), written in this
  /// Uri's style; "" when none.
  const std::string& fs_path() const { return state_->fs_path; }
  /// The style fs_path is written in.
  PathStyle style() const { return state_->style; }
  /// fs_path with every invalid UTF-8 sequence replaced by U+FFFD.
  std::string fs_path_text() const;

  /// The parsed URL with all its components.
  const url::Url& url() const { return state_->url; }

  /// About how many bytes of native memory this Uri's texts take (their shared state counted whole).
  std::size_t held_bytes() const noexcept {
    return sizeof(State) + state_->url.href().capacity() + state_->fs_path.capacity();
  }

 private:
  struct State {
    url::Url url;
    std::string fs_path;
    PathStyle style;
  };

  explicit Uri(std::shared_ptr<const State> state) : state_(std::move(state)) {}
  static Uri root(PathStyle style);
  static Uri from_url(url::Url url, PathStyle style);
  static Uri from_absolute_path(std::string_view path);
  static std::optional<Uri> from_windows_path(std::string_view path);

  /// Never null.
  std::shared_ptr<const State> state_;
};

}  // namespace tessaly::utils::uri
