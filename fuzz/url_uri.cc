// Property fuzzer for the URL parser and the Uri built on it. The input is one text, given to each
// factory in turn:
// - a parsed URL serialises to text that parses back to the same URL, component by component;
// - every Uri's text form parses back (Uri::parse) to the same text and the same local path, except
//   that Uri::file keeps ".." pieces and a "|" drive letter as written, which the parser resolves, and
//   copies "^", which the parser percent-encodes in paths;
// - fs_path is empty or begins with "/"; Uri::file of an absolute path is a "file" URL whose fs_path is
//   the path without empty and "." pieces; Uri::file of any other text is Uri::parse of it;
// - dirname always gives a "file" URL with a local path; basename is one segment; is_equal is
//   reflexive and symmetric.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/text/utf8.h"
#include "utils/uri/uri.h"
#include "utils/url/url.h"

namespace url = tessaly::utils::url;
using tessaly::utils::uri::Uri;

namespace {

std::string_view g_input;

[[noreturn]] void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "url_uri: %s (input of %zu bytes)\n", what, g_input.size());
  if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void check(bool ok, const char* what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void check_url(const url::Url& u) {
  const std::string& href = u.href();
  const std::string_view scheme = u.scheme();
  check(!scheme.empty() && href.size() > scheme.size() && href.compare(0, scheme.size(), scheme) == 0 &&
            href[scheme.size()] == ':',
        "href does not begin with the scheme and ':'", href);
  for (const char c : scheme) check(!(c >= 'A' && c <= 'Z'), "scheme not lowercase", href);
  check(tessaly::utils::text::is_valid_utf8(href), "href is not valid UTF-8", href);

  const std::optional<url::Url> again = url::parse(href);
  if (!again) fail("href does not parse again", href);
  check(again->href() == href, "href parses to another href", again->href());
  check(again->scheme() == u.scheme() && again->username() == u.username() && again->password() == u.password() &&
            again->host() == u.host() && again->host_type() == u.host_type() && again->port() == u.port() &&
            again->path() == u.path() && again->query() == u.query() && again->fragment() == u.fragment() &&
            again->has_opaque_path() == u.has_opaque_path(),
        "href parses to other components", href);
}

void check_uri(const Uri& u) {
  const std::string& text = u.to_string();
  const std::string& fs_path = u.fs_path();
  check(fs_path.empty() || fs_path.front() == '/', "fs_path neither empty nor absolute", text);
  check(tessaly::utils::text::is_valid_utf8(u.fs_path_text()), "fs_path_text is not valid UTF-8", text);
  check(text.size() > u.scheme().size() && text.compare(0, u.scheme().size(), u.scheme()) == 0,
        "text does not begin with the scheme", text);

  const Uri parent = Uri::dirname(u);
  check(parent.scheme() == "file", "dirname is not a file URL", parent.to_string());
  check(!parent.fs_path().empty() && parent.fs_path().front() == '/', "dirname has no local path", parent.to_string());
  check(parent.fs_path().size() <= fs_path.size() + 1 || fs_path.empty(), "dirname longer than its path", text);

  check(Uri::basename(u).find('/') == std::string::npos, "basename holds a '/'", text);
  check(u.is_equal(u), "is_equal is not reflexive", text);
  const Uri copy = u;
  check(copy.is_equal(u) && copy.to_string() == text, "a copy differs", text);
}

// `expected` is the text the parser gives back; u's own text unless stated otherwise.
void check_reparse(const Uri& u, const std::string* expected = nullptr) {
  const Uri again = Uri::parse(u.to_string());
  check(again.to_string() == (expected != nullptr ? *expected : u.to_string()),
        "toString does not parse back to the same text", u.to_string());
  check(again.fs_path() == u.fs_path(), "toString parses back to another local path", u.to_string());
  check(again.is_equal(u) && u.is_equal(again), "a reparsed Uri is not equal", u.to_string());
}

// The pieces of an absolute path: the text between separators, without empty and "." pieces.
std::vector<std::string_view> path_pieces(std::string_view path) {
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view piece = path.substr(pos, end - pos);
    if (!piece.empty() && piece != ".") pieces.push_back(piece);
    pos = end + 1;
  }
  return pieces;
}

void check_file_of_path(std::string_view path, const Uri& u) {
  check(u.scheme() == "file", "Uri::file of an absolute path is not a file URL", u.to_string());
  check(u.host().empty() && u.query().empty() && u.fragment().empty() && u.port() == 0,
        "Uri::file of an absolute path has more than a path", u.to_string());

  const std::vector<std::string_view> pieces = path_pieces(path);
  std::string expected;
  for (const std::string_view piece : pieces) expected.append("/").append(piece);
  if (expected.empty()) expected = "/";
  const std::size_t n = expected.size();
  if (n >= 3 && is_ascii_alpha(expected[n - 2]) && (expected[n - 1] == ':' || expected[n - 1] == '|')) expected += '/';
  check(u.fs_path() == expected, "Uri::file does not give the path back as fs_path", u.to_string());

  bool parser_rewrites = false;
  for (const std::string_view piece : pieces) parser_rewrites = parser_rewrites || piece == "..";
  if (!pieces.empty() && pieces.front().size() == 2 && is_ascii_alpha(pieces.front()[0]) && pieces.front()[1] == '|') {
    parser_rewrites = true;
  }
  if (parser_rewrites) return;
  // Uri::file copies "^" (its set is the older path percent-encode set), the parser encodes it.
  std::string expected_text;
  for (const char c : u.to_string()) {
    if (c == '^') expected_text += "%5E";
    else expected_text += c;
  }
  check_reparse(u, &expected_text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  g_input = text;

  if (const std::optional<url::Url> parsed = url::parse(text)) check_url(*parsed);

  const Uri parsed = Uri::parse(text);
  check_uri(parsed);
  check_reparse(parsed);

  const Uri file = Uri::file(text);
  check_uri(file);
  if (!text.empty() && text.front() == '/') {
    check_file_of_path(text, file);
  } else {
    check(file.to_string() == parsed.to_string(), "Uri::file of non-path text differs from Uri::parse", file.to_string());
  }

  check(file.is_equal(parsed) == parsed.is_equal(file), "is_equal is not symmetric", text);
  return 0;
}
