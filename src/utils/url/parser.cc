// The basic URL parser of the URL Standard without a base URL, writing the serialisation as it goes.
//
// Components are met in serialisation order, so the parser appends each to the href as soon as it is
// known: the scheme, then (once host and port are parsed) the authority, then the path segments, the
// query and the fragment. Path segments are written straight into the href; ".." removes the last one
// by truncation, which keeps the whole parse linear in the input length.
#include <algorithm>
#include <charconv>
#include <vector>

#include "utils/text/utf8.h"
#include "utils/url/percent_encode.h"
#include "utils/url/url.h"

namespace tessaly::utils::url {
namespace {

constexpr int kEof = -1;

enum class Scheme : std::uint8_t { NotSpecial, Ftp, File, Http, Https, Ws, Wss };

// https://url.spec.whatwg.org/#special-scheme
Scheme classify_scheme(std::string_view s) {
  if (s == "http") return Scheme::Http;
  if (s == "https") return Scheme::Https;
  if (s == "ws") return Scheme::Ws;
  if (s == "wss") return Scheme::Wss;
  if (s == "ftp") return Scheme::Ftp;
  if (s == "file") return Scheme::File;
  return Scheme::NotSpecial;
}

// https://url.spec.whatwg.org/#default-port
std::optional<std::uint16_t> default_port(Scheme s) {
  switch (s) {
    case Scheme::Ftp: return 21;
    case Scheme::Http:
    case Scheme::Ws: return 80;
    case Scheme::Https:
    case Scheme::Wss: return 443;
    default: return std::nullopt;
  }
}

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
char ascii_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool equals_ignore_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(a[i])) != lower[i]) return false;
  }
  return true;
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot(std::string_view s) { return s == "." || equals_ignore_case(s, "%2e"); }

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignore_case(s, ".%2e") || equals_ignore_case(s, "%2e.") || equals_ignore_case(s, "%2e%2e");
}

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

// https://url.spec.whatwg.org/#normalized-windows-drive-letter
bool is_normalized_drive_letter(std::string_view s) { return is_drive_letter(s) && s[1] == ':'; }

}  // namespace

class Parser {
 public:
  explicit Parser(std::string_view input) : in_(input) {}

  std::optional<Url> run();

 private:
  enum class State : std::uint8_t {
    SchemeStart,
    Scheme,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    PathOrAuthority,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
  };

  int at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < in_.size()
               ? static_cast<unsigned char>(in_[static_cast<std::size_t>(i)])
               : kEof;
  }
  std::string_view slice(std::size_t begin, std::ptrdiff_t end) const {
    return in_.substr(begin, static_cast<std::size_t>(end) - begin);
  }
  bool special() const { return scheme_ != Scheme::NotSpecial; }
  bool is_slash(int c) const { return c == '/' || (special() && c == '\\'); }

  void write_authority();
  void end_path();
  void start_query();
  void start_fragment();
  void shorten_path();
  void push_empty_segment();

  std::string_view in_;
  Url url_;
  Scheme scheme_ = Scheme::NotSpecial;
  std::string username_;
  std::string password_;
  Host host_;
  /// href offset of the "/" that begins each path segment; the last segment ends the href.
  std::vector<std::size_t> segments_;
  bool path_ended_ = false;
};

void Parser::write_authority() {
  std::string& href = url_.href_;
  href += "//";
  url_.username_start_ = href.size();
  href += username_;
  url_.username_end_ = url_.password_start_ = url_.password_end_ = href.size();
  if (!password_.empty()) {
    href += ':';
    url_.password_start_ = href.size();
    href += password_;
    url_.password_end_ = href.size();
  }
  if (!username_.empty() || !password_.empty()) href += '@';
  url_.host_start_ = href.size();
  href += host_.serialized;
  url_.host_end_ = href.size();
  url_.host_type_ = host_.type;
  if (url_.has_port_) {
    char digits[8];
    const auto result = std::to_chars(digits, digits + sizeof digits, url_.port_);
    href += ':';
    href.append(digits, result.ptr);
  }
  url_.path_start_ = href.size();
}

void Parser::end_path() {
  if (path_ended_) return;
  path_ended_ = true;
  // If url's host is null, url does not have an opaque path, url's path's size is greater than 1, and
  // url's path[0] is the empty string, then append "/." to output (so the path cannot read as a host).
  if (url_.host_type_ == HostType::None && !url_.opaque_path_ && segments_.size() > 1 &&
      segments_[1] == segments_[0] + 1) {
    url_.href_.insert(url_.path_start_, "/.");
    url_.path_start_ += 2;
  }
  url_.path_end_ = url_.href_.size();
}

void Parser::start_query() {
  end_path();
  url_.href_ += '?';
  url_.query_start_ = url_.href_.size();
}

void Parser::start_fragment() {
  end_path();
  url_.href_ += '#';
  url_.fragment_start_ = url_.href_.size();
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
void Parser::shorten_path() {
  // If url's scheme is "file", path's size is 1, and path[0] is a normalized Windows drive letter, then
  // return.
  if (scheme_ == Scheme::File && segments_.size() == 1 &&
      is_normalized_drive_letter(std::string_view(url_.href_).substr(segments_[0] + 1))) {
    return;
  }
  // Remove path's last item, if any.
  if (!segments_.empty()) {
    url_.href_.resize(segments_.back());
    segments_.pop_back();
  }
}

void Parser::push_empty_segment() {
  segments_.push_back(url_.href_.size());
  url_.href_ += '/';
}

std::optional<Url> Parser::run() {
  std::string& href = url_.href_;
  href.reserve(in_.size() + 16);
  State state = State::SchemeStart;
  // Start of the text gathered by the authority, host, port and file host states (their "buffer").
  std::size_t buffer_start = 0;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  // The href offset of the open path segment's "/" while the path state gathers one, else kNoSegment.
  constexpr std::size_t kNoSegment = static_cast<std::size_t>(-1);
  std::size_t segment = kNoSegment;
  std::uint32_t port_value = 0;
  bool port_digits = false;
  const auto n = static_cast<std::ptrdiff_t>(in_.size());

  for (std::ptrdiff_t pointer = 0;; ++pointer) {
    const int c = at(pointer);
    switch (state) {
      // https://url.spec.whatwg.org/#scheme-start-state
      case State::SchemeStart:
        // If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme state.
        if (is_ascii_alpha(c)) {
          href += ascii_lower(c);
          state = State::Scheme;
        } else {
          // Otherwise, set state to no scheme state; with no base URL that state returns failure.
          return std::nullopt;
        }
        break;

      // https://url.spec.whatwg.org/#scheme-state
      case State::Scheme:
        if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
          // If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c, lowercased,
          // to buffer.
          href += ascii_lower(c);
        } else if (c == ':') {
          // Otherwise, if c is U+003A (:): set url's scheme to buffer.
          url_.scheme_end_ = href.size();
          href += ':';
          url_.username_start_ = url_.username_end_ = url_.password_start_ = url_.password_end_ = url_.host_start_ =
              url_.host_end_ = url_.path_start_ = href.size();
          scheme_ = classify_scheme(url_.scheme());
          url_.special_ = special();
          if (scheme_ == Scheme::File) {
            // If url's scheme is "file", set state to file state.
            state = State::File;
          } else if (special()) {
            // Otherwise, if url is special, set state to special authority slashes state.
            state = State::SpecialAuthoritySlashes;
          } else if (at(pointer + 1) == '/') {
            // Otherwise, if remaining starts with an U+002F (/), set state to path or authority state
            // and increase pointer by 1.
            state = State::PathOrAuthority;
            ++pointer;
          } else {
            // Otherwise, set url's path to the empty string and set state to opaque path state.
            url_.opaque_path_ = true;
            state = State::OpaquePath;
          }
        } else {
          // Otherwise, set state to no scheme state and start over; with no base URL that fails.
          return std::nullopt;
        }
        break;

      // https://url.spec.whatwg.org/#special-authority-slashes-state
      case State::SpecialAuthoritySlashes:
        // If c is U+002F (/) and remaining starts with U+002F (/), set state to special authority
        // ignore slashes state and increase pointer by 1; otherwise set that state and decrease pointer
        // by 1.
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(pointer + 1) == '/') {
          ++pointer;
        } else {
          --pointer;
        }
        break;

      // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
      case State::SpecialAuthorityIgnoreSlashes:
        // If c is neither U+002F (/) nor U+005C (\), set state to authority state and decrease pointer
        // by 1.
        if (c != '/' && c != '\\') {
          state = State::Authority;
          buffer_start = static_cast<std::size_t>(pointer);
          --pointer;
        }
        break;

      // https://url.spec.whatwg.org/#path-or-authority-state
      case State::PathOrAuthority:
        // If c is U+002F (/), set state to authority state; otherwise set state to path state and
        // decrease pointer by 1.
        if (c == '/') {
          state = State::Authority;
          buffer_start = static_cast<std::size_t>(pointer + 1);
        } else {
          state = State::Path;
          --pointer;
        }
        break;

      // https://url.spec.whatwg.org/#authority-state
      case State::Authority:
        if (c == '@') {
          // If atSignSeen is true, prepend "%40" to buffer: those bytes go to the part being filled.
          if (at_sign_seen) (password_token_seen ? password_ : username_) += "%40";
          at_sign_seen = true;
          // For each codePoint in buffer: the first ":" starts the password; every other code point is
          // UTF-8 percent-encoded with the userinfo percent-encode set and appended to the password
          // once the ":" was seen, to the username before.
          for (const char b : slice(buffer_start, pointer)) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            percent_encode_byte(password_token_seen ? password_ : username_, static_cast<unsigned char>(b),
                                kUserinfoSet);
          }
          // Set buffer to the empty string.
          buffer_start = static_cast<std::size_t>(pointer + 1);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          // If atSignSeen is true and buffer is the empty string, host-missing validation error, return
          // failure.
          if (at_sign_seen && static_cast<std::ptrdiff_t>(buffer_start) == pointer) return std::nullopt;
          // Decrease pointer by buffer's code point length + 1, set buffer to the empty string, and set
          // state to host state.
          pointer = static_cast<std::ptrdiff_t>(buffer_start) - 1;
          state = State::Host;
        }
        // Otherwise, append c to buffer.
        break;

      // https://url.spec.whatwg.org/#host-state
      case State::Host:
        if (c == ':' && !inside_brackets) {
          // If c is U+003A (:) and insideBrackets is false: if buffer is the empty string, host-missing
          // validation error, return failure.
          if (static_cast<std::ptrdiff_t>(buffer_start) == pointer) return std::nullopt;
          // Let host be the result of host parsing buffer with url is not special; failure is failure.
          auto host = parse_host(slice(buffer_start, pointer), !special());
          if (!host) return std::nullopt;
          // Set url's host to host, buffer to the empty string, and state to port state.
          host_ = std::move(*host);
          buffer_start = static_cast<std::size_t>(pointer + 1);
          state = State::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          // Otherwise, if c is the EOF code point, U+002F (/), U+003F (?), or U+0023 (#), or url is
          // special and c is U+005C (\): decrease pointer by 1.
          const std::string_view buffer = slice(buffer_start, pointer);
          --pointer;
          // If url is special and buffer is the empty string, host-missing validation error, return
          // failure.
          if (special() && buffer.empty()) return std::nullopt;
          // Let host be the result of host parsing buffer with url is not special; failure is failure.
          auto host = parse_host(buffer, !special());
          if (!host) return std::nullopt;
          // Set url's host to host, buffer to the empty string, and state to path start state.
          host_ = std::move(*host);
          write_authority();
          state = State::PathStart;
        } else {
          // If c is U+005B ([), set insideBrackets to true; if c is U+005D (]), set it to false; append
          // c to buffer.
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
        }
        break;

      // https://url.spec.whatwg.org/#port-state
      case State::Port:
        if (is_ascii_digit(c)) {
          // If c is an ASCII digit, append c to buffer. (Values past 65535 are held at 65536: they fail
          // anyway, and holding them keeps long digit strings from overflowing.)
          port_value = std::min<std::uint32_t>(port_value * 10 + static_cast<std::uint32_t>(c - '0'), 65536);
          port_digits = true;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          // If buffer is not the empty string: let port be the mathematical integer value that is
          // represented by buffer in radix-10; if port is greater than 2^16 − 1, port-out-of-range
          // validation error, return failure.
          if (port_digits) {
            if (port_value > 65535) return std::nullopt;
            // Set url's port to null, if port is url's scheme's default port; otherwise to port.
            if (default_port(scheme_) != port_value) {
              url_.port_ = static_cast<std::uint16_t>(port_value);
              url_.has_port_ = true;
            }
          }
          write_authority();
          // Set state to path start state and decrease pointer by 1.
          state = State::PathStart;
          --pointer;
        } else {
          // Otherwise, port-invalid validation error, return failure.
          return std::nullopt;
        }
        break;

      // https://url.spec.whatwg.org/#file-state
      case State::File:
        // Set url's scheme to "file" and url's host to the empty string.
        host_ = Host{HostType::Empty, {}};
        if (c == '/' || c == '\\') {
          // If c is U+002F (/) or U+005C (\), set state to file slash state.
          state = State::FileSlash;
        } else {
          // Otherwise (no base URL), set state to path state, and decrease pointer by 1.
          write_authority();
          state = State::Path;
          --pointer;
        }
        break;

      // https://url.spec.whatwg.org/#file-slash-state
      case State::FileSlash:
        if (c == '/' || c == '\\') {
          // If c is U+002F (/) or U+005C (\), set state to file host state.
          state = State::FileHost;
          buffer_start = static_cast<std::size_t>(pointer + 1);
        } else {
          // Otherwise (no base URL), set state to path state, and decrease pointer by 1.
          write_authority();
          state = State::Path;
          --pointer;
        }
        break;

      // https://url.spec.whatwg.org/#file-host-state
      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          // If c is the EOF code point, U+002F (/), U+005C (\), U+003F (?), or U+0023 (#), decrease
          // pointer by 1 and then:
          const std::string_view buffer = slice(buffer_start, pointer);
          --pointer;
          if (is_drive_letter(buffer)) {
            // If buffer is a Windows drive letter, file-invalid-Windows-drive-letter-host validation
            // error, set state to path state; buffer is kept and becomes the first path segment.
            write_authority();
            segment = href.size();
            href += '/';
            href += buffer;
            state = State::Path;
          } else if (buffer.empty()) {
            // Otherwise, if buffer is the empty string, set url's host to the empty string and state to
            // path start state.
            write_authority();
            state = State::PathStart;
          } else {
            // Otherwise, let host be the result of host parsing buffer with url is not special; failure
            // is failure.
            auto host = parse_host(buffer, false);
            if (!host) return std::nullopt;
            // If host is "localhost", then set host to the empty string.
            if (host->serialized == "localhost") host = Host{HostType::Empty, {}};
            // Set url's host to host, buffer to the empty string and state to path start state.
            host_ = std::move(*host);
            write_authority();
            state = State::PathStart;
          }
        }
        // Otherwise, append c to buffer.
        break;

      // https://url.spec.whatwg.org/#path-start-state
      case State::PathStart:
        if (special()) {
          // If url is special: set state to path state; if c is neither U+002F (/) nor U+005C (\),
          // decrease pointer by 1.
          state = State::Path;
          if (c != '/' && c != '\\') --pointer;
        } else if (c == '?') {
          // Otherwise, if c is U+003F (?), set url's query to the empty string and state to query state.
          start_query();
          state = State::Query;
        } else if (c == '#') {
          // Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to fragment
          // state.
          start_fragment();
          state = State::Fragment;
        } else if (c != kEof) {
          // Otherwise, if c is not the EOF code point: set state to path state; if c is not U+002F (/),
          // decrease pointer by 1.
          state = State::Path;
          if (c != '/') --pointer;
        }
        break;

      // https://url.spec.whatwg.org/#path-state
      case State::Path: {
        // The segment being gathered (the standard's buffer) sits in the href after its "/".
        if (segment == kNoSegment) {
          segment = href.size();
          href += '/';
        }
        const bool slash = is_slash(c);
        if (c == kEof || slash || c == '?' || c == '#') {
          const std::string_view buffer = std::string_view(href).substr(segment + 1);
          if (is_double_dot(buffer)) {
            // If buffer is a double-dot URL path segment: shorten url's path; then, if neither c is
            // U+002F (/), nor url is special and c is U+005C (\), append the empty string to url's path.
            href.resize(segment);
            shorten_path();
            if (!slash) push_empty_segment();
          } else if (is_single_dot(buffer)) {
            // Otherwise, if buffer is a single-dot URL path segment and if neither c is U+002F (/), nor
            // url is special and c is U+005C (\), append the empty string to url's path.
            href.resize(segment);
            if (!slash) push_empty_segment();
          } else {
            // Otherwise: if url's scheme is "file", url's path is empty, and buffer is a Windows drive
            // letter, replace the second code point in buffer with U+003A (:).
            if (scheme_ == Scheme::File && segments_.empty() && is_drive_letter(buffer)) {
              href[segment + 2] = ':';
            }
            // Append buffer to url's path.
            segments_.push_back(segment);
          }
          // Set buffer to the empty string.
          segment = kNoSegment;
          if (c == '?') {
            // If c is U+003F (?), set url's query to the empty string and state to query state.
            start_query();
            state = State::Query;
          } else if (c == '#') {
            // If c is U+0023 (#), set url's fragment to the empty string and state to fragment state.
            start_fragment();
            state = State::Fragment;
          }
        } else {
          // Otherwise, UTF-8 percent-encode c using the path percent-encode set and append the result to
          // buffer.
          percent_encode_byte(href, static_cast<unsigned char>(c), kPathSet);
        }
        break;
      }

      // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
      case State::OpaquePath:
        if (c == '?') {
          // If c is U+003F (?), set url's query to the empty string and state to query state.
          start_query();
          state = State::Query;
        } else if (c == '#') {
          // Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to fragment
          // state.
          start_fragment();
          state = State::Fragment;
        } else if (c == ' ') {
          // Otherwise, if c is U+0020 SPACE: if remaining starts with U+003F (?) or U+0023 (#), append
          // "%20" to url's path; otherwise append U+0020 SPACE.
          const int next = at(pointer + 1);
          href += next == '?' || next == '#' ? "%20" : " ";
        } else if (c != kEof) {
          // Otherwise, if c is not the EOF code point, UTF-8 percent-encode c using the C0 control
          // percent-encode set and append the result to url's path.
          percent_encode_byte(href, static_cast<unsigned char>(c), kC0ControlSet);
        }
        break;

      // https://url.spec.whatwg.org/#query-state
      case State::Query:
        if (c == '#') {
          // If c is U+0023 (#), set url's fragment to the empty string and state to fragment state.
          start_fragment();
          state = State::Fragment;
        } else if (c != kEof) {
          // Otherwise, percent-encode c using the special-query percent-encode set if url is special,
          // the query percent-encode set otherwise, and append the result to url's query.
          percent_encode_byte(href, static_cast<unsigned char>(c), special() ? kSpecialQuerySet : kQuerySet);
        }
        break;

      // https://url.spec.whatwg.org/#fragment-state
      case State::Fragment:
        // If c is not the EOF code point, UTF-8 percent-encode c using the fragment percent-encode set
        // and append the result to url's fragment.
        if (c != kEof) percent_encode_byte(href, static_cast<unsigned char>(c), kFragmentSet);
        break;
    }
    // If after a run pointer points to the EOF code point, the machine stops.
    if (pointer >= n) break;
  }
  end_path();
  return std::move(url_);
}

std::optional<Url> parse(std::string_view input) {
  // Read the bytes as UTF-8, each invalid sequence becoming U+FFFD.
  std::string valid;
  if (!text::is_valid_utf8(input)) {
    valid = text::to_valid_utf8(input);
    input = valid;
  }
  // Remove any leading and trailing C0 control or space from input.
  std::size_t begin = 0;
  std::size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  input = input.substr(begin, end - begin);
  // Remove all ASCII tab or newline from input.
  std::string filtered;
  bool has_tab_or_newline = false;
  for (char c : input) has_tab_or_newline = has_tab_or_newline || c == '\t' || c == '\n' || c == '\r';
  if (has_tab_or_newline) {
    filtered.reserve(input.size());
    for (char c : input) {
      if (c != '\t' && c != '\n' && c != '\r') filtered += c;
    }
    input = filtered;
  }
  return Parser(input).run();
}

}  // namespace tessaly::utils::url
