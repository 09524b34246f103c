// Uri: the location value, an absolute URL together with the local file-system path it denotes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "utils/url/url.h"

namespace tessaly::utils::uri {

/// An absolute URL (`url`) and the local path it denotes (`fs_path`, bytes, empty when it denotes none).
/// Immutable: copies share one state, so copying costs a reference count and nothing else; a moved-from
/// Uri stays a valid copy. Every text gives a Uri; when no URL can be made the Uri is the root "file:///"
/// (whose fs_path is "/"), which is also what a default-constructed Uri holds.
/// The string views returned by the getters stay valid as long as this Uri or any copy of it lives.
class Uri {
 public:
  /// The root "file:///".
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

  /// An absolute path (non-empty, beginning with "/") becomes a "file" URL built directly from its pieces
  /// (empty and "." pieces dropped, ".." kept, each byte of the percent-encode set below written as %XX);
  /// any other text is parsed as URL text, and text that is not a URL gives "file:///".
  static Uri file(std::string_view path);
  /// `value` parsed as URL text without a base; text that is not an absolute URL gives "file:///".
  static Uri parse(std::string_view value);
  /// Uri::file of the parent folder of `uri`'s fs_path; "file:///" when it has none.
  static Uri dirname(const Uri& uri);
  /// The last segment of `uri`'s path, still percent-encoded; "" for an opaque or empty path.
  static std::string basename(const Uri& uri);

  /// True when both fs_paths have the same components (root, then the pieces between separators without
  /// empty and "." pieces) or, failing that, the same href. Two Uris without local paths are equal.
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
  /// The local path as bytes (may be invalid UTF-8 where percent-decoding made it so); "" when none.
  const std::string& fs_path() const { return state_->fs_path; }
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
  };

  explicit Uri(std::shared_ptr<const State> state) : state_(std::move(state)) {}
  static Uri from_url(url::Url url);
  static Uri from_absolute_path(std::string_view path);

  /// Never null.
  std::shared_ptr<const State> state_;
};

}  // namespace tessaly::utils::uri
