// Uri: paths to file URLs and back, URL text, dirname, basename, isEqual, and hostile input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "utils/uri/uri.h"
#include "utils/url/url.h"

namespace {

using tessaly::utils::uri::Uri;

// Selects the entry point for a table row. The choice matters for equal text: "/home/u/ws" is a
// path to Uri::file, but no URL to Uri::parse, which gives the root.
enum class Make { File, Parse };

Uri make(Make how, std::string_view text) { return how == Make::File ? Uri::file(text) : Uri::parse(text); }

const char* name(Make how) { return how == Make::File ? "file" : "parse"; }

struct TextCase {
  Make how;
  std::string_view input;
  std::string_view href;
  std::string_view fs_path;
};

TEST(Uri, TextFormAndLocalPath) {
  const TextCase cases[] = {
      // Absolute paths are made into file URLs piece by piece, without the URL parser.
      {Make::File, "/ws/app/entry", "file:///ws/app/entry", "/ws/app/entry"},
      {Make::File, "/a b/#x?%/\xc3\xbc", "file:///a%20b/%23x%3F%25/%C3%BC", "/a b/#x?%/\xc3\xbc"},
      {Make::File, "/a//b/./c/", "file:///a/b/c", "/a/b/c"},
      {Make::File, "//srv/share", "file:///srv/share", "/srv/share"},
      {Make::File, "/", "file:///", "/"},
      {Make::File, "///././/", "file:///", "/"},
      {Make::File, "/a/../b", "file:///a/../b", "/a/../b"},
      {Make::File, "/..", "file:///..", "/.."},
      {Make::File, "/a\\b", "file:///a%5Cb", "/a\\b"},
      {Make::File, "/\"<>`{}", "file:///%22%3C%3E%60%7B%7D", "/\"<>`{}"},
      {Make::File, "/!$&'()*+,;=:[]^|~@", "file:///!$&'()*+,;=:[]^|~@", "/!$&'()*+,;=:[]^|~@"},
      {Make::File, "/%2e%2E/%41", "file:///%252e%252E/%2541", "/%2e%2E/%41"},
      {Make::File, "/x/\x01\t\x7f", "file:///x/%01%09%7F", "/x/\x01\t\x7f"},
      {Make::File, "/C:", "file:///C:", "/C:/"},
      {Make::File, "/ws/d|", "file:///ws/d|", "/ws/d|/"},
      {Make::File, "/C:/x", "file:///C:/x", "/C:/x"},
      // Other text is URL text; what is not a URL gives the root.
      {Make::File, "relative/dir", "file:///", "/"},
      {Make::File, ".", "file:///", "/"},
      {Make::File, "", "file:///", "/"},
      {Make::File, "file:///ws/x", "file:///ws/x", "/ws/x"},
      {Make::File, "file:///a/../b", "file:///b", "/b"},
      {Make::File, "ftp://h/x", "ftp://h/x", ""},
      {Make::File, "C:\\dir", "c:\\dir", ""},
      {Make::File, " /ws", "file:///", "/"},
      {Make::Parse, "file:///a/../b", "file:///b", "/b"},
      {Make::Parse, "/home/u/ws", "file:///", "/"},
      {Make::Parse, "", "file:///", "/"},
      {Make::Parse, "file://localhost/ws", "file:///ws", "/ws"},
      {Make::Parse, "file:///a//b/", "file:///a//b/", "/a//b/"},
      {Make::Parse, "file:///a%2Fb", "file:///a%2Fb", "/a/b"},
      {Make::Parse, "file:///a%2", "file:///a%2", "/a%2"},
      {Make::Parse, "file:///a%20b%c3%BC", "file:///a%20b%c3%BC", "/a b\xc3\xbc"},
      {Make::Parse, "file:///C:", "file:///C:", "/C:/"},
      {Make::Parse, "file:///C|", "file:///C:", "/C:/"},
      {Make::Parse, "file:///C:/", "file:///C:/", "/C:/"},
      {Make::Parse, "file:///a|", "file:///a:", "/a:/"},
      {Make::Parse, "file:///ab/x|", "file:///ab/x|", "/ab/x|/"},
      {Make::Parse, "C:\\dir", "c:\\dir", ""},
      {Make::Parse, "ftp://h/a", "ftp://h/a", ""},
      {Make::Parse, "ftp://localhost/a", "ftp://localhost/a", "/a"},
      {Make::Parse, "foo:/a/b", "foo:/a/b", "/a/b"},
      {Make::Parse, "foo://localhost/x", "foo://localhost/x", "/x"},
      {Make::Parse, "foo://LOCALHOST/x", "foo://LOCALHOST/x", ""},
      {Make::Parse, "foo:///x", "foo:///x", "/x"},
      {Make::Parse, "foo://h", "foo://h", ""},
      {Make::Parse, "ftp://[::1]/", "ftp://[::1]/", ""},
      {Make::Parse, "ftp://127.0.0.1/", "ftp://127.0.0.1/", ""},
      {Make::Parse, "file://1.2.3.4/x", "file://1.2.3.4/x", ""},
      {Make::Parse, "file://srv/share", "file://srv/share", ""},
      {Make::Parse, "urn:a:b", "urn:a:b", ""},
      {Make::Parse, "file:///x?q#f", "file:///x?q#f", "/x"},
  };
  for (const auto& [how, input, href, fs_path] : cases) {
    // The trace names the entry point as well, since several inputs appear under both.
    SCOPED_TRACE(std::string(name(how)) + " " + std::string(input));
    const Uri uri = make(how, input);
    EXPECT_EQ(uri.to_string(), href);
    EXPECT_EQ(uri.fs_path(), fs_path);
  }
}

// Expected parts come without their delimiters, so the query of "?q=1" is "q=1". Port 0 stands for
// no port to report.
struct ComponentCase {
  Make how;
  std::string_view input;
  std::string_view scheme, username, password, host;
  std::uint16_t port;
  std::string_view path, query, fragment;
};

TEST(Uri, Components) {
  const ComponentCase cases[] = {
      {Make::File, "/ws/app/entry", "file", "", "", "", 0, "/ws/app/entry", "", ""},
      {Make::Parse, "ws://H:8080/p?q=1#f", "ws", "", "", "h", 8080, "/p", "q=1", "f"},
      {Make::Parse, "ws://H:80/p", "ws", "", "", "h", 0, "/p", "", ""},
      {Make::Parse, "https://u:p@h:443/", "https", "u", "p", "h", 0, "/", "", ""},
      {Make::Parse, "http://u@h:0/?#", "http", "u", "", "h", 0, "/", "", ""},
      {Make::Parse, "ftp://[0:0::1]:21/", "ftp", "", "", "[::1]", 0, "/", "", ""},
      {Make::Parse, "ftp://127.0.0.1/", "ftp", "", "", "127.0.0.1", 0, "/", "", ""},
      {Make::Parse, "urn:a:b", "urn", "", "", "", 0, "a:b", "", ""},
      {Make::Parse, "mailto:x?y#z", "mailto", "", "", "", 0, "x", "y", "z"},
      {Make::Parse, "foo://h:1/", "foo", "", "", "h", 1, "/", "", ""},
      {Make::Parse, "not a url", "file", "", "", "", 0, "/", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(name(c.how)) + " " + std::string(c.input));
    const Uri uri = make(c.how, c.input);
    EXPECT_EQ(uri.scheme(), c.scheme);
    EXPECT_EQ(uri.username(), c.username);
    EXPECT_EQ(uri.password(), c.password);
    EXPECT_EQ(uri.host(), c.host);
    EXPECT_EQ(uri.port(), c.port);
    EXPECT_EQ(uri.path(), c.path);
    EXPECT_EQ(uri.query(), c.query);
    EXPECT_EQ(uri.fragment(), c.fragment);
  }
}

// fs_path keeps the decoded bytes as they are, so it can name a file whose name is not UTF-8;
// fs_path_text puts U+FFFD (EF BF BD) in place of each invalid part. "%FF" thus gives the byte FF
// in one and three bytes in the other.
TEST(Uri, LocalPathTextReplacesInvalidUtf8) {
  const Uri decoded = Uri::parse("file:///a%FFb%C3");
  // The literals are split because a hex escape takes in every hex digit that follows: "\xffb"
  // would be read as one number instead of FF and "b".
  EXPECT_EQ(decoded.fs_path(),
            "/a\xff"
            "b\xc3");
  EXPECT_EQ(decoded.fs_path_text(),
            "/a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
  // The valid pair C3 BC next to the bad byte FE must come through unchanged.
  const Uri raw = Uri::file("/x\xfe\xc3\xbc");
  EXPECT_EQ(raw.to_string(), "file:///x%FE%C3%BC");
  EXPECT_EQ(raw.fs_path(), "/x\xfe\xc3\xbc");
  EXPECT_EQ(raw.fs_path_text(), "/x\xef\xbf\xbd\xc3\xbc");
  // A host other than localhost leaves no local path, hence no text to repair.
  EXPECT_EQ(Uri::parse("ftp://h/%FF").fs_path_text(), "");
}

struct BasenameCase {
  Make how;
  std::string_view input;
  std::string_view basename;
};

TEST(Uri, Basename) {
  // The name is taken from the URL path in its encoded form: a space stays "%20", and "%2F" does
  // not split a piece. A trailing slash gives an empty name, as does a path without any slash,
  // such as "a:b".
  const BasenameCase cases[] = {
      {Make::File, "/a/b c", "b%20c"}, {Make::Parse, "ftp://h/x/", ""},       {Make::Parse, "urn:a:b", ""},
      {Make::File, "/", ""},           {Make::Parse, "foo://h", ""},          {Make::Parse, "http://h/a?q#f", "a"},
      {Make::File, "/a/..", ".."},     {Make::Parse, "file:///a/%2F", "%2F"}, {Make::File, "/x/\xc3\xbc", "%C3%BC"},
  };
  for (const auto& [how, input, basename] : cases) {
    EXPECT_EQ(Uri::basename(make(how, input)), basename) << name(how) << " " << input;
  }
}

struct DirnameCase {
  Make how;
  std::string_view input;
  std::string_view href;
  std::string_view fs_path;
};

TEST(Uri, Dirname) {
  const DirnameCase cases[] = {
      {Make::File, "/ws/app", "file:///ws", "/ws"},
      {Make::File, "/ws", "file:///", "/"},
      {Make::File, "/", "file:///", "/"},
      {Make::Parse, "ftp://h/a/b", "file:///", "/"},
      {Make::Parse, "urn:a:b", "file:///", "/"},
      {Make::File, "/a/b/..", "file:///a/b", "/a/b"},
      {Make::Parse, "file:///a//b//", "file:///a", "/a"},
      {Make::Parse, "file:///a/.%2Fb", "file:///a", "/a"},
      {Make::Parse, "file:///a/b%2F.%2F", "file:///a", "/a"},
      {Make::Parse, "file:///.%2F.%2Fb", "file:///", "/"},
      {Make::Parse, "file:///C:", "file:///", "/"},
      {Make::File, "/x/C:", "file:///x", "/x"},
      {Make::Parse, "file:///a%20b/c", "file:///a%20b", "/a b"},
      {Make::Parse, "foo:/p/q?x#y", "file:///p", "/p"},
  };
  for (const auto& [how, input, href, fs_path] : cases) {
    SCOPED_TRACE(std::string(name(how)) + " " + std::string(input));
    const Uri original = make(how, input);
    // Kept to show below that dirname returns a new value and leaves its argument as it was.
    const std::string before = original.to_string();
    const Uri parent = Uri::dirname(original);
    EXPECT_EQ(parent.to_string(), href);
    EXPECT_EQ(parent.fs_path(), fs_path);
    EXPECT_EQ(original.to_string(), before);
  }
}

// Each side has its own entry point, so a path can be compared with a parsed URL.
struct EqualCase {
  Make how_a;
  std::string_view a;
  Make how_b;
  std::string_view b;
  bool equal;
};

TEST(Uri, IsEqual) {
  const EqualCase cases[] = {
      {Make::File, "/a/b", Make::Parse, "file:///a//b/", true},
      {Make::Parse, "ftp://a/", Make::Parse, "ws://b/", true},
      {Make::File, "/a", Make::File, "/b", false},
      {Make::Parse, "file:///a/.%2Fb", Make::File, "/a/b", true},
      {Make::File, "/a/../b", Make::File, "/b", false},
      {Make::Parse, "foo:x", Make::Parse, "foo:x", true},
      {Make::Parse, "foo:x", Make::File, "/x", false},
      {Make::File, "/", Make::Parse, "urn:x", false},
      {Make::Parse, "file:///x?a", Make::Parse, "file:///x?b", true},
      {Make::Parse, "ftp://localhost/x", Make::File, "/x", true},
      {Make::File, "/ab", Make::File, "/a/b", false},
      {Make::Parse, "file:///a%2Fb", Make::File, "/a/b", true},
      {Make::Parse, "file:///C:", Make::File, "/C:", true},
      {Make::File, "/x", Make::Parse, "file:///x/", true},
  };
  for (const auto& [how_a, a, how_b, b, equal] : cases) {
    SCOPED_TRACE(std::string(a) + " vs " + std::string(b));
    const Uri ua = make(how_a, a);
    const Uri ub = make(how_b, b);
    // Both directions are checked, because a comparison that treats its sides differently could
    // pass one way and fail the other.
    EXPECT_EQ(ua.is_equal(ub), equal);
    EXPECT_EQ(ub.is_equal(ua), equal);
    EXPECT_TRUE(ua.is_equal(ua));
  }
}

TEST(Uri, CopiesAndMovesKeepTheValue) {
  // A move that cannot throw lets std::vector move its elements when it grows, instead of copying
  // them.
  static_assert(std::is_nothrow_move_constructible_v<Uri> && std::is_copy_assignable_v<Uri>);
  const Uri root;
  EXPECT_EQ(root.to_string(), "file:///");
  EXPECT_EQ(root.fs_path(), "/");
  Uri a = Uri::parse("http://u:p@h:81/x?q#f");
  const Uri copy = a;
  // The checks below expect more than a valid leftover: the source still has its full text after
  // the move.
  Uri moved = std::move(a);
  EXPECT_EQ(moved.to_string(), "http://u:p@h:81/x?q#f");
  EXPECT_EQ(copy.to_string(), moved.to_string());
  // A moved-from Uri is still a valid value.
  EXPECT_EQ(a.to_string(), "http://u:p@h:81/x?q#f");  // NOLINT(bugprone-use-after-move)
  Uri target = Uri::file("/y");
  target = copy;
  EXPECT_EQ(target.host(), "h");
  EXPECT_EQ(target.port(), 81);
  // Assigning to `target` again must not reach `copy`, from which it was assigned before. `copy`
  // has the host "h", hence its empty local path.
  target = Uri::file("/z");
  EXPECT_EQ(target.fs_path(), "/z");
  EXPECT_EQ(copy.fs_path(), "");
}

// Uri::file builds the URL and the local path straight from the pieces of the path; both must agree with
// what parsing that URL text gives, for paths without "." pieces and without "|" (which the parser may
// read as a drive letter).
TEST(Uri, FileAgreesWithParsingItsText) {
  constexpr std::string_view kAlphabet = "ab/ %#?\\^`{}<>\":;=@[]~\x01\x7f\xc3\xbc\xff";
  // The fixed seed and the plain `%` give the same paths on every platform; the standard library's
  // distributions may differ between implementations.
  std::mt19937 rng(2024);
  for (int i = 0; i < 5000; ++i) {
    std::string path = "/";
    // Lengths run from 0 to 15 after the leading slash, so the bare root is among the cases.
    const std::size_t length = rng() % 16;
    for (std::size_t k = 0; k < length; ++k) path += kAlphabet[rng() % kAlphabet.size()];
    const Uri made = Uri::file(path);
    const Uri parsed = Uri::parse(made.to_string());
    // ASSERT ends the test at the first disagreement, so one bad rule does not flood the log with
    // thousands of lines.
    ASSERT_EQ(made.fs_path(), parsed.fs_path()) << path;
    ASSERT_EQ(made.path(), made.to_string().substr(7)) << path;
    // Uri::file leaves "^" unencoded, so texts that contain it are not compared; their local paths
    // still have to agree.
    if (path.find('^') == std::string::npos) {
      ASSERT_EQ(made.to_string(), parsed.to_string()) << path;
    }
    // Uri::file fills in the URL without the parser, so the kind of host it records has to be
    // checked separately from the text.
    ASSERT_EQ(made.url().host_type(), parsed.url().host_type()) << path;
  }
}

// Whatever the bytes, a Uri comes out: an absolute URL whose text parses again, and a local path that is
// empty or begins with "/".
void expect_sound(const Uri& uri, std::string_view input) {
  // Calls the URL parser directly: Uri::parse answers bad text with the root, which would hide a
  // failure here.
  EXPECT_TRUE(tessaly::utils::url::parse(uri.to_string())) << uri.to_string();
  EXPECT_TRUE(uri.fs_path().empty() || uri.fs_path().front() == '/') << input;
}

TEST(UriHostileInput, EveryByteNulsAndInvalidUtf8) {
  std::vector<std::string> inputs;
  // Each byte value is tried alone, inside a path, inside a URL's path, at the end of a host, and
  // on both sides of a NUL: 1,280 inputs in all.
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    inputs.push_back(std::string(1, byte));
    inputs.push_back(std::string("/a") + byte + "b");
    inputs.push_back(std::string("file:///a") + byte + "b");
    inputs.push_back(std::string("file://h") + byte + "/");
    inputs.push_back(std::string{byte, '\0', byte});
  }
  // In order: a truncated sequence, an encoded surrogate, a value above U+10FFFF, an overlong "/",
  // and a lead byte followed by "(".
  for (std::string_view s : {"\xc3", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc0\xaf", "file:///\xc3\x28"}) {
    inputs.emplace_back(s);
    inputs.push_back(std::string("/").append(s));
  }
  // The explicit lengths, 4 and 11, carry the text past its NUL; without them the string would end
  // at "a".
  inputs.push_back(std::string("/a\0b", 4));
  inputs.push_back(std::string("file:///a\0b", 11));
  for (const std::string& input : inputs) {
    for (Make how : {Make::File, Make::Parse}) {
      const Uri uri = make(how, input);
      expect_sound(uri, input);
      expect_sound(Uri::dirname(uri), input);
      // A leading "/" keeps Uri::file away from URL parsing, so whatever bytes follow, the result
      // has the file scheme and a local path.
      if (how == Make::File && !input.empty() && input[0] == '/') {
        EXPECT_EQ(uri.scheme(), "file");
        EXPECT_NE(uri.fs_path(), "");
      }
    }
  }
  // A NUL is encoded like other control bytes and does not cut the text, in the URL or in the
  // local path.
  EXPECT_EQ(Uri::file(std::string("/a\0b", 4)).to_string(), "file:///a%00b");
  EXPECT_EQ(Uri::file(std::string("/a\0b", 4)).fs_path(), std::string("/a\0b", 4));
}

TEST(UriHostileInput, MegabyteTexts) {
  constexpr std::size_t kSize = 1 << 20;
  const std::string long_piece(kSize, 'x');
  std::string many_pieces;
  while (many_pieces.size() < kSize) many_pieces += "/a/./../";
  // One slash and then kSize spaces, each of which needs encoding.
  const std::string spaces = std::string("/").append(kSize, ' ');

  const Uri one = Uri::file(std::string("/").append(long_piece));
  EXPECT_EQ(one.to_string().size(), std::string_view("file:///").size() + kSize);
  EXPECT_EQ(Uri::basename(one).size(), kSize);
  EXPECT_EQ(Uri::dirname(one).to_string(), "file:///");

  const Uri pieces = Uri::file(many_pieces);
  // The 8-byte unit "/a/./../" fits 131,072 times into kSize. Each one shrinks to "/a/..", 5
  // bytes, since "." and the empty piece go, which makes 655,360 bytes.
  EXPECT_EQ(pieces.fs_path().size(), kSize / 8 * std::string_view("/a/..").size());
  // Parsing resolves the ".." that Uri::file kept: each one cancels the "a" before it, and the
  // root remains.
  EXPECT_EQ(Uri::parse(pieces.to_string()).to_string(), "file:///");

  const Uri encoded = Uri::file(spaces);
  // Every space becomes "%20", three bytes for one.
  EXPECT_EQ(encoded.to_string().size(), std::string_view("file:///").size() + 3 * kSize);
  EXPECT_EQ(encoded.fs_path(), spaces);

  // The closing "x" protects the spaces, because URL parsing trims spaces and control characters
  // from both ends of its input.
  const Uri parsed = Uri::parse("file://" + spaces + "x");
  EXPECT_EQ(parsed.fs_path(), spaces + "x");
  // NULs are among the trimmed characters, so this megabyte shrinks to empty text, which gives the
  // root.
  EXPECT_EQ(Uri::parse(std::string(kSize, '\0')).to_string(), "file:///");
}

}  // namespace
