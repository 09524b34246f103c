// Uri: paths to file URLs and back, URL text, dirname, basename, isEqual, and hostile input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "utils/uri/uri.h"
#include "utils/url/url.h"

namespace {

using tessaly::utils::uri::PathStyle;
using tessaly::utils::uri::Uri;

// The tables below that do not name a style are the Posix style's, run on every system.
constexpr PathStyle kPosix = PathStyle::Posix;

// The function a table row goes through: Uri::file, which takes a path or URL text, or Uri::parse,
// which takes URL text only. The same input can differ between them: "/home/u/ws" is a path for
// the first and no URL for the second, which gives the root.
enum class Make { File, Parse };

// The style is passed explicitly even when it is the default, so a row has the same result on
// every system.
Uri make(Make how, std::string_view text, PathStyle style = kPosix) {
  return how == Make::File ? Uri::file(text, style) : Uri::parse(text, style);
}

// Labels a row in failure messages, where the input alone would not tell which function was
// called.
const char* name(Make how) { return how == Make::File ? "file" : "parse"; }

// href is the expected to_string() and fs_path the expected local path as raw bytes. An empty
// fs_path means that the URL has no local path, which differs from the root "/".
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
    SCOPED_TRACE(std::string(name(how)) + " " + std::string(input));
    const Uri uri = make(how, input);
    EXPECT_EQ(uri.to_string(), href);
    EXPECT_EQ(uri.fs_path(), fs_path);
  }
}

// The expected parts of a URL. port is 0 when the URL names no port and also when it names the
// default port of its scheme.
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

// fs_path() keeps the bytes a file system call needs, even when they are not UTF-8. fs_path_text()
// is the form for text: each ill-formed sequence becomes U+FFFD, the bytes EF BF BD.
TEST(Uri, LocalPathTextReplacesInvalidUtf8) {
  // %FF cannot occur in UTF-8, and %C3 opens a two-byte sequence that the end of the path cuts
  // off, so each of them is replaced on its own.
  const Uri decoded = Uri::parse("file:///a%FFb%C3", kPosix);
  // The literal is split because a hex escape takes every hex digit that follows: "\xffb" would be
  // read as one escape.
  EXPECT_EQ(decoded.fs_path(),
            "/a\xff"
            "b\xc3");
  EXPECT_EQ(decoded.fs_path_text(),
            "/a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
  // The same from the path side: FE is replaced, while C3 BC right after it is a valid two-byte
  // character and stays.
  const Uri raw = Uri::file("/x\xfe\xc3\xbc", kPosix);
  EXPECT_EQ(raw.to_string(), "file:///x%FE%C3%BC");
  EXPECT_EQ(raw.fs_path(), "/x\xfe\xc3\xbc");
  EXPECT_EQ(raw.fs_path_text(), "/x\xef\xbf\xbd\xc3\xbc");
  // Without a local path the text form is empty as well, although the URL's own path holds a byte
  // that is not UTF-8.
  EXPECT_EQ(Uri::parse("ftp://h/%FF", kPosix).fs_path_text(), "");
}

// The expected basename is URL text, still percent-encoded.
struct BasenameCase {
  Make how;
  std::string_view input;
  std::string_view basename;
};

// The basename is what follows the last "/" of the URL's path, without decoding: "b c" gives
// "b%20c", and an encoded slash does not separate, so "/a/%2F" gives "%2F". It is empty after a
// trailing slash and for a path without any slash, as in "urn:a:b". Query and fragment do not
// count.
TEST(Uri, Basename) {
  const BasenameCase cases[] = {
      {Make::File, "/a/b c", "b%20c"}, {Make::Parse, "ftp://h/x/", ""},       {Make::Parse, "urn:a:b", ""},
      {Make::File, "/", ""},           {Make::Parse, "foo://h", ""},          {Make::Parse, "http://h/a?q#f", "a"},
      {Make::File, "/a/..", ".."},     {Make::Parse, "file:///a/%2F", "%2F"}, {Make::File, "/x/\xc3\xbc", "%C3%BC"},
  };
  for (const auto& [how, input, basename] : cases) {
    EXPECT_EQ(Uri::basename(make(how, input)), basename) << name(how) << " " << input;
  }
}

// The URL text and the local path expected of the parent.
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
    // Taken before the call, to check below that dirname leaves its argument as it was.
    const std::string before = original.to_string();
    const Uri parent = Uri::dirname(original);
    EXPECT_EQ(parent.to_string(), href);
    EXPECT_EQ(parent.fs_path(), fs_path);
    EXPECT_EQ(original.to_string(), before);
  }
}

// Two URIs, each with its own entry point, so that a path can be compared with URL text.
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
    EXPECT_EQ(ua.is_equal(ub), equal);
    // Asked both ways round, and below of a URI with itself: the relation has to be symmetric and
    // reflexive.
    EXPECT_EQ(ub.is_equal(ua), equal);
    EXPECT_TRUE(ua.is_equal(ua));
  }
}

TEST(Uri, CopiesAndMovesKeepTheValue) {
  // A nothrow move constructor lets std::vector move its elements when it grows; otherwise it
  // would copy them.
  static_assert(std::is_nothrow_move_constructible_v<Uri> && std::is_copy_assignable_v<Uri>);
  const Uri root;
  EXPECT_EQ(root.to_string(), "file:///");
  // A default Uri is the root in the style of the running system, so the expected path is that
  // style's separator and not a fixed "/".
  EXPECT_EQ(root.fs_path(), std::string(1, tessaly::utils::uri::preferred_separator(root.style())));
  EXPECT_EQ(root.style(), tessaly::utils::uri::native_path_style());
  Uri a = Uri::parse("http://u:p@h:81/x?q#f");
  const Uri copy = a;
  // Construction by move has to leave the value readable in the source as well, which the check on
  // a below relies on.
  Uri moved = std::move(a);
  EXPECT_EQ(moved.to_string(), "http://u:p@h:81/x?q#f");
  EXPECT_EQ(copy.to_string(), moved.to_string());
  // A moved-from Uri is still a valid value.
  EXPECT_EQ(a.to_string(), "http://u:p@h:81/x?q#f");  // NOLINT(bugprone-use-after-move)
  Uri target = Uri::file("/y", kPosix);
  // Assignment has to replace all parts of the old value: target was a file URL without host or
  // port and must now show "h" and 81.
  target = copy;
  EXPECT_EQ(target.host(), "h");
  EXPECT_EQ(target.port(), 81);
  // Assigning to target again must not reach copy, whose local path stays empty because its host
  // is "h".
  target = Uri::file("/z", kPosix);
  EXPECT_EQ(target.fs_path(), "/z");
  EXPECT_EQ(copy.fs_path(), "");
}

// Uri::file builds the URL and the local path straight from the pieces of the path; both must agree with
// what parsing that URL text gives, for paths without "." pieces and without "|" (which the parser may
// read as a drive letter).
TEST(Uri, FileAgreesWithParsingItsText) {
  // Separators, characters that are special in URLs, control characters and single bytes of UTF-8.
  // C3 and BC are drawn separately, so valid and broken sequences both come up. "." and "|" are
  // missing on purpose, as said above.
  constexpr std::string_view kAlphabet = "ab/ %#?\\^`{}<>\":;=@[]~\x01\x7f\xc3\xbc\xff";
  // With a fixed seed std::mt19937 gives the same numbers in every standard library, so a failure
  // comes back on the next run.
  std::mt19937 rng(2024);
  for (int i = 0; i < 5000; ++i) {
    std::string path = "/";
    // 0 to 15 characters after the slash; with 0 the path is the root.
    const std::size_t length = rng() % 16;
    for (std::size_t k = 0; k < length; ++k) path += kAlphabet[rng() % kAlphabet.size()];
    const Uri made = Uri::file(path, kPosix);
    const Uri parsed = Uri::parse(made.to_string(), kPosix);
    ASSERT_EQ(made.fs_path(), parsed.fs_path()) << path;
    ASSERT_EQ(made.path(), made.to_string().substr(7)) << path;
    // Uri::file leaves "^" as it is, which the parser need not do, so the two texts are compared
    // for paths without it. The local paths have to agree in any case.
    if (path.find('^') == std::string::npos) {
      ASSERT_EQ(made.to_string(), parsed.to_string()) << path;
    }
    ASSERT_EQ(made.url().host_type(), parsed.url().host_type()) << path;
  }
}

// Whatever the bytes, a Uri comes out: an absolute URL whose text parses again, and a local path that is
// empty or begins with "/".
void expect_sound(const Uri& uri, std::string_view input) {
  // Parsed without a base URL, so success means that the text is absolute. These are EXPECT
  // checks: the loops that call this go on with the next input after a failure.
  EXPECT_TRUE(tessaly::utils::url::parse(uri.to_string())) << uri.to_string();
  EXPECT_TRUE(uri.fs_path().empty() || uri.fs_path().front() == '/') << input;
}

// In the Windows style: a local path that is empty or rooted (at "\", a drive or a share), without "/".
void expect_sound_windows(const Uri& uri, std::string_view input) {
  EXPECT_TRUE(tessaly::utils::url::parse(uri.to_string())) << uri.to_string();
  const std::string& path = uri.fs_path();
  // A root length of 0 would mean a relative path, which depends on the current folder.
  EXPECT_TRUE(path.empty() || tessaly::utils::uri::root_length(path, PathStyle::Windows) > 0) << input;
  EXPECT_EQ(path.find('/'), std::string::npos) << input;
}

// Puts each byte value on its own, into a path, into the path of a URL and into its host, and
// around a NUL, then adds broken UTF-8. Uri has no error result, so what is checked is that a
// usable value comes out for any input.
TEST(UriHostileInput, EveryByteNulsAndInvalidUtf8) {
  std::vector<std::string> inputs;
  // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    inputs.push_back(std::string(1, byte));
    inputs.push_back(std::string("/a") + byte + "b");
    inputs.push_back(std::string("file:///a") + byte + "b");
    inputs.push_back(std::string("file://h") + byte + "/");
    inputs.push_back(std::string{byte, '\0', byte});
  }
  // In order: a lead byte with nothing after it, an encoded surrogate, a value above U+10FFFF, an
  // overlong form of "/", and a lead byte followed by "(", which cannot continue it.
  for (std::string_view s : {"\xc3", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc0\xaf", "file:///\xc3\x28"}) {
    inputs.emplace_back(s);
    inputs.push_back(std::string("/").append(s));
  }
  // The length is given because a string made from the bare literal would end at the NUL.
  inputs.push_back(std::string("/a\0b", 4));
  inputs.push_back(std::string("file:///a\0b", 11));
  for (const std::string& input : inputs) {
    for (Make how : {Make::File, Make::Parse}) {
      const Uri uri = make(how, input);
      expect_sound(uri, input);
      expect_sound(Uri::dirname(uri), input);
      // An input that begins with "/" is an absolute path for Uri::file, so beyond the general
      // checks it must give a file URL with a local path, whatever follows the slash.
      if (how == Make::File && !input.empty() && input[0] == '/') {
        EXPECT_EQ(uri.scheme(), "file");
        EXPECT_NE(uri.fs_path(), "");
      }
    }
  }
  // The NUL is a byte like others: encoded as %00 in the text and back in the local path, with
  // nothing cut off behind it.
  EXPECT_EQ(Uri::file(std::string("/a\0b", 4), kPosix).to_string(), "file:///a%00b");
  EXPECT_EQ(Uri::file(std::string("/a\0b", 4), kPosix).fs_path(), std::string("/a\0b", 4));
}

TEST(UriHostileInput, WindowsStyleEveryByteAndInvalidUtf8) {
  // Each byte, and each sequence that is not UTF-8, between these texts.
  constexpr std::pair<std::string_view, std::string_view> kAround[] = {
      {"", ""},
      {"C:\\a", "b"},
      {"\\a", "b"},
      {"\\\\h", "\\s\\x"},
      {"\\\\?\\", ":\\x"},
      {"file://h", "/C:/"},
      {"file:///C:/a%", "5C"},
  };
  // The 256 single bytes and 4 broken sequences, 260 middles in all. Each goes between each of the
  // 7 pairs above, which puts it into a name, a server, the place of a drive letter, the host of a
  // URL and an escape: with "2" the last pair becomes "a%25C", which decodes to "a%C".
  std::vector<std::string> middles;
  for (int b = 0; b < 256; ++b) middles.emplace_back(1, static_cast<char>(b));
  for (std::string_view s : {"\xc3", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc0\xaf"}) middles.emplace_back(s);
  std::vector<std::string> inputs;
  for (const auto& [before, after] : kAround) {
    for (const std::string& middle : middles) inputs.push_back(std::string(before).append(middle).append(after));
  }
  // Both lengths count the NUL: 6 bytes each, with the NUL in a file name and in a server name.
  inputs.push_back(std::string("C:\\a\0b", 6));
  inputs.push_back(std::string("\\\\h\0\\s", 6));
  for (const std::string& input : inputs) {
    for (Make how : {Make::File, Make::Parse}) {
      const Uri uri = make(how, input, PathStyle::Windows);
      expect_sound_windows(uri, input);
      // The parent must be sound as well, also for inputs that end up at a root or have no local
      // path.
      expect_sound_windows(Uri::dirname(uri), input);
    }
  }
  EXPECT_EQ(Uri::file(std::string("C:\\a\0b", 6), PathStyle::Windows).fs_path(), std::string("C:\\a\0b", 6));
}

TEST(UriHostileInput, WindowsStyleMegabyteTexts) {
  constexpr std::size_t kSize = 1 << 20;
  // Each repeat enters "a", stays there for "." and leaves it again for "..", so a megabyte of
  // pieces comes down to the root of the drive.
  std::string many_pieces = "C:";
  while (many_pieces.size() < kSize) many_pieces += "\\a\\.\\..";
  EXPECT_EQ(Uri::file(many_pieces, PathStyle::Windows).to_string(), "file:///C:/");
  // A server name of a megabyte is kept whole: neither the host nor the local path is cut to a
  // length limit.
  const std::string server = "\\\\" + std::string(kSize, 'h') + "\\s";
  const Uri share = Uri::file(server, PathStyle::Windows);
  EXPECT_EQ(share.host().size(), kSize);
  EXPECT_EQ(share.fs_path(), server);
  // A run of separators counts as one, whatever its length, so the path is "C:\x" and its parent
  // the drive's root.
  const Uri deep = Uri::file("C:" + std::string(kSize, '\\') + "x", PathStyle::Windows);
  EXPECT_EQ(deep.fs_path(), "C:\\x");
  EXPECT_EQ(Uri::dirname(deep).fs_path(), "C:\\");
}

TEST(UriHostileInput, MegabyteTexts) {
  constexpr std::size_t kSize = 1 << 20;
  const std::string long_piece(kSize, 'x');
  // One repeat is 8 characters, and a megabyte is a multiple of 8, so the loop stops at exactly
  // kSize.
  std::string many_pieces;
  while (many_pieces.size() < kSize) many_pieces += "/a/./../";
  const std::string spaces = std::string("/").append(kSize, ' ');

  const Uri one = Uri::file(std::string("/").append(long_piece), kPosix);
  EXPECT_EQ(one.to_string().size(), std::string_view("file:///").size() + kSize);
  EXPECT_EQ(Uri::basename(one).size(), kSize);
  EXPECT_EQ(Uri::dirname(one).to_string(), "file:///");

  const Uri pieces = Uri::file(many_pieces, kPosix);
  // Each repeat "/a/./../" loses its "." and its empty piece and keeps "/a/..", 5 of 8 characters:
  // 131072 repeats leave 655360.
  EXPECT_EQ(pieces.fs_path().size(), kSize / 8 * std::string_view("/a/..").size());
  // The parser does resolve "..", so the same text shrinks to the root.
  EXPECT_EQ(Uri::parse(pieces.to_string(), kPosix).to_string(), "file:///");

  const Uri encoded = Uri::file(spaces, kPosix);
  EXPECT_EQ(encoded.to_string().size(), std::string_view("file:///").size() + 3 * kSize);
  EXPECT_EQ(encoded.fs_path(), spaces);

  // The "x" at the end matters: the URL parser strips spaces from the end of its input, so without
  // it the path would lose them.
  const Uri parsed = Uri::parse("file://" + spaces + "x", kPosix);
  EXPECT_EQ(parsed.fs_path(), spaces + "x");
  // The parser strips control characters from both ends too; here that leaves nothing, which is no
  // URL and gives the root.
  EXPECT_EQ(Uri::parse(std::string(kSize, '\0'), kPosix).to_string(), "file:///");
}

// The Windows style, run on every system. Expected values are what Node's url.pathToFileURL and
// url.fileURLToPath give with { windows: true }, except where a comment names the difference: Uri.file
// does not resolve against a current folder, drops a trailing separator and writes fewer bytes as %XX
// (the Posix style's set), and fs_path is a property that answers where fileURLToPath throws.
constexpr PathStyle kWindows = PathStyle::Windows;

// In this style Uri::file does resolve "..", but not past the root: "C:\a\..\..\.." is "C:\", and
// "\\srv\s\..\x" keeps its share. Both slashes separate, and local paths come back with "\". The
// case of a drive letter is kept, while a server name is normalized as a URL host: lowercase,
// decoded, and "127.1" written in full.
TEST(UriWindows, PathsToUrlsAndBack) {
  // A server with letters outside ASCII is punycode in the URL and Unicode in the local path. The
  // prefixes "\\?\" and "\\?\UNC\" are removed, and the server "localhost" vanishes, which leaves
  // a path without a drive. "C:ws" is not absolute, so it is read as URL text with the scheme "c"
  // and has no local path.
  const TextCase cases[] = {
      {Make::File, "C:\\ws\\app", "file:///C:/ws/app", "C:\\ws\\app"},
      {Make::File, "c:\\ws\\app", "file:///c:/ws/app", "c:\\ws\\app"},
      {Make::File, "C:/ws/app", "file:///C:/ws/app", "C:\\ws\\app"},
      {Make::File, "C:\\ws/mixed\\x", "file:///C:/ws/mixed/x", "C:\\ws\\mixed\\x"},
      {Make::File, "C:\\ws\\a b", "file:///C:/ws/a%20b", "C:\\ws\\a b"},
      {Make::File, "C:\\ws\\%#?", "file:///C:/ws/%25%23%3F", "C:\\ws\\%#?"},
      {Make::File, "C:\\%2e", "file:///C:/%252e", "C:\\%2e"},
      {Make::File, "C:\\ws\\\xc3\xbc", "file:///C:/ws/%C3%BC", "C:\\ws\\\xc3\xbc"},
      {Make::File, "C:\\ws\\\xf0\x9f\x98\x80", "file:///C:/ws/%F0%9F%98%80", "C:\\ws\\\xf0\x9f\x98\x80"},
      {Make::File, "C:\\\"<>`{}", "file:///C:/%22%3C%3E%60%7B%7D", "C:\\\"<>`{}"},
      {Make::File, "C:\\x\x01\t\x7f", "file:///C:/x%01%09%7F", "C:\\x\x01\t\x7f"},
      {Make::File, "C:\\a\\.\\b", "file:///C:/a/b", "C:\\a\\b"},
      {Make::File, "C:\\a\\\\b", "file:///C:/a/b", "C:\\a\\b"},
      {Make::File, "C:\\a\\..\\b", "file:///C:/b", "C:\\b"},
      {Make::File, "C:\\ws\\..", "file:///C:/", "C:\\"},
      {Make::File, "C:\\a\\..\\..\\..", "file:///C:/", "C:\\"},
      {Make::File, "\\\\server\\share\\x", "file://server/share/x", "\\\\server\\share\\x"},
      {Make::File, "\\\\server\\share", "file://server/share", "\\\\server\\share"},
      {Make::File, "\\\\SERVER\\Share\\x", "file://server/Share/x", "\\\\server\\Share\\x"},
      {Make::File, "\\\\srv\\a b\\c%", "file://srv/a%20b/c%25", "\\\\srv\\a b\\c%"},
      {Make::File, "\\\\m\xc3\xbcnchen\\s\\x", "file://xn--mnchen-3ya/s/x", "\\\\m\xc3\xbcnchen\\s\\x"},
      {Make::File, "\\\\a%41\\s", "file://aa/s", "\\\\aa\\s"},
      {Make::File, "\\\\1.2.3.4\\s\\x", "file://1.2.3.4/s/x", "\\\\1.2.3.4\\s\\x"},
      {Make::File, "\\\\127.1\\s", "file://127.0.0.1/s", "\\\\127.0.0.1\\s"},
      {Make::File, "\\\\[::1]\\s", "file://[::1]/s", "\\\\[::1]\\s"},
      {Make::File, "\\\\srv\\s\\..\\x", "file://srv/s/x", "\\\\srv\\s\\x"},  // Node: file://srv/x
      {Make::File, "\\\\.\\C:\\x", "file://./C:/x", "\\\\.\\C:\\x"},
      {Make::File, "\\\\?\\C:\\x", "file:///C:/x", "C:\\x"},
      {Make::File, "\\\\?\\UNC\\srv\\share\\x", "file://srv/share/x", "\\\\srv\\share\\x"},
      {Make::File, "\\\\localhost\\s\\x", "file:///s/x", "\\s\\x"},
      // Node on Windows resolves a path without a drive against the current drive.
      {Make::File, "\\ws\\app", "file:///ws/app", "\\ws\\app"},
      {Make::File, "/ws/app", "file:///ws/app", "\\ws\\app"},
      {Make::File, "\\", "file:///", "\\"},
      {Make::File, "file:///C:/x", "file:///C:/x", "C:\\x"},
      // Node gives file:///C:// (a Windows Node file:///C:/) for "C:\", and the current folder of the
      // drive for "C:".
      {Make::File, "C:\\", "file:///C:/", "C:\\"},
      {Make::File, "C:", "file:///C:/", "C:\\"},
      // Node keeps a trailing separator.
      {Make::File, "C:\\ws\\app\\", "file:///C:/ws/app", "C:\\ws\\app"},
      {Make::File, "\\\\server\\share\\", "file://server/share", "\\\\server\\share"},
      // Node writes ^ | [ ] ~ as %XX too.
      {Make::File, "C:\\!$&'()*+,;=:[]^|~@", "file:///C:/!$&'()*+,;=:[]^|~@", "C:\\!$&'()*+,;=:[]^|~@"},
      // A byte that is not UTF-8 is written as %XX (a JavaScript string cannot hold one).
      {Make::File,
       "C:\\a\xff"
       "b",
       "file:///C:/a%FFb",
       "C:\\a\xff"
       "b"},
      // Node throws for a server without a share; "//server/share" is a share on Windows (Node reads it
      // as file:////server/share).
      {Make::File, "\\\\srv", "file://srv/", "\\\\srv\\"},
      {Make::File, "//srv/share/x", "file://srv/share/x", "\\\\srv\\share\\x"},
      // Not absolute paths: URL text, as in the Posix style (Node resolves them against the current
      // folder); a server that is no host gives the root.
      {Make::File, "C:ws", "c:ws", ""},
      {Make::File, "ws\\app", "file:///", "\\"},
      {Make::File, "\\\\\\x", "file:///", "\\"},
      {Make::File, "\\\\", "file:///", "\\"},
      {Make::File, "", "file:///", "\\"},
      {Make::File, "\\\\ser ver\\s", "file:///", "\\"},
      {Make::File, "\\\\?\\Volume{x}\\y", "file:///", "\\"},

      {Make::Parse, "file:///C:/ws/app", "file:///C:/ws/app", "C:\\ws\\app"},
      {Make::Parse, "file:///c:/ws/app", "file:///c:/ws/app", "c:\\ws\\app"},
      {Make::Parse, "file:///C:/", "file:///C:/", "C:\\"},
      {Make::Parse, "file:///C|/x", "file:///C:/x", "C:\\x"},
      {Make::Parse, "file:///%43:/x", "file:///%43:/x", "C:\\x"},
      {Make::Parse, "file://localhost/C:/x", "file:///C:/x", "C:\\x"},
      {Make::Parse, "file://server/share/x", "file://server/share/x", "\\\\server\\share\\x"},
      {Make::Parse, "file://server/share/", "file://server/share/", "\\\\server\\share\\"},
      {Make::Parse, "file://server/", "file://server/", "\\\\server\\"},
      {Make::Parse, "file://1.2.3.4/x", "file://1.2.3.4/x", "\\\\1.2.3.4\\x"},
      {Make::Parse, "file://[::1]/x", "file://[::1]/x", "\\\\[::1]\\x"},
      {Make::Parse, "file://xn--mnchen-3ya/s/x", "file://xn--mnchen-3ya/s/x", "\\\\m\xc3\xbcnchen\\s\\x"},
      {Make::Parse, "file://./C:/x", "file://./C:/x", "\\\\.\\C:\\x"},
      {Make::Parse, "file:///C:/a%20b/%C3%BC", "file:///C:/a%20b/%C3%BC", "C:\\a b\\\xc3\xbc"},
      {Make::Parse, "file:///C:/a//b/", "file:///C:/a//b/", "C:\\a\\\\b\\"},
      {Make::Parse, "file:///C:/a%2e%2e/b", "file:///C:/a%2e%2e/b", "C:\\a..\\b"},
      {Make::Parse, "file:///C:/x?q#f", "file:///C:/x?q#f", "C:\\x"},
      {Make::Parse, "file:///C:/a\\b", "file:///C:/a/b", "C:\\a\\b"},
      // Node gives "C:", the drive's current folder.
      {Make::Parse, "file:///C:", "file:///C:", "C:\\"},
      // Node throws for these: a path without a drive is rooted at the current drive, encoded separators
      // separate, bytes that are not UTF-8 stay bytes, and a path "//server/share" is a share.
      {Make::Parse, "file:///ws/app", "file:///ws/app", "\\ws\\app"},
      {Make::Parse, "file:///", "file:///", "\\"},
      {Make::Parse, "file:///C:/a%2Fb", "file:///C:/a%2Fb", "C:\\a\\b"},
      {Make::Parse, "file:///C:/a%5Cb", "file:///C:/a%5Cb", "C:\\a\\b"},
      {Make::Parse, "file:///C:/a%FFb", "file:///C:/a%FFb",
       "C:\\a\xff"
       "b"},
      {Make::Parse, "file:////server/share/x", "file:////server/share/x", "\\\\server\\share\\x"},
      // Node gives "C:x\y", relative to the drive's current folder: a first name "C:x" is no drive here.
      {Make::Parse, "file:///C:x/y", "file:///C:x/y", "\\C:x\\y"},
      // Other schemes: no host or "localhost" is local as in the Posix style; another host is not a share.
      {Make::Parse, "ftp://localhost/a", "ftp://localhost/a", "\\a"},
      {Make::Parse, "foo:/C:/b", "foo:/C:/b", "C:\\b"},
      {Make::Parse, "ftp://h/a", "ftp://h/a", ""},
      {Make::Parse, "http://1.2.3.4/a", "http://1.2.3.4/a", ""},
      {Make::Parse, "foo://h/a", "foo://h/a", ""},
      {Make::Parse, "urn:a:b", "urn:a:b", ""},
      {Make::Parse, "C:\\ws", "c:\\ws", ""},
      {Make::Parse, "\\\\srv\\share", "file:///", "\\"},
  };
  for (const auto& [how, input, href, fs_path] : cases) {
    SCOPED_TRACE(std::string(name(how)) + " " + std::string(input));
    const Uri uri = make(how, input, kWindows);
    EXPECT_EQ(uri.to_string(), href);
    EXPECT_EQ(uri.fs_path(), fs_path);
    // The style has to stay with the value, also when the input was no URL and the result is the
    // root.
    EXPECT_EQ(uri.style(), kWindows);
  }
}

// The server becomes the host of the URL and the share the first piece of its path. A drive is no
// host but a piece of the path: "C:\x" has the path "/C:/x".
TEST(UriWindows, ComponentsOfShares) {
  const ComponentCase cases[] = {
      {Make::File, "\\\\Srv\\share\\x", "file", "", "", "srv", 0, "/share/x", "", ""},
      {Make::File, "\\\\[0:0::1]\\s", "file", "", "", "[::1]", 0, "/s", "", ""},
      {Make::File, "C:\\x", "file", "", "", "", 0, "/C:/x", "", ""},
      {Make::File, "\\\\srv", "file", "", "", "srv", 0, "/", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(name(c.how)) + " " + std::string(c.input));
    const Uri uri = make(c.how, c.input, kWindows);
    EXPECT_EQ(uri.scheme(), c.scheme);
    EXPECT_EQ(uri.username(), c.username);
    EXPECT_EQ(uri.password(), c.password);
    EXPECT_EQ(uri.host(), c.host);
    EXPECT_EQ(uri.port(), c.port);
    EXPECT_EQ(uri.path(), c.path);
    // The expected basename is cut from the expected path: "/share/x" gives "x", and "/" gives an
    // empty text.
    EXPECT_EQ(Uri::basename(uri), c.path.substr(c.path.rfind('/') + 1));
  }
}

TEST(UriWindows, Dirname) {
  const DirnameCase cases[] = {
      {Make::File, "C:\\ws\\app", "file:///C:/ws", "C:\\ws"},
      {Make::File, "C:\\ws", "file:///C:/", "C:\\"},
      {Make::File, "C:\\", "file:///C:/", "C:\\"},
      {Make::File, "c:/ws/app", "file:///c:/ws", "c:\\ws"},
      {Make::File, "\\\\srv\\share\\x\\y", "file://srv/share/x", "\\\\srv\\share\\x"},
      {Make::File, "\\\\srv\\share\\x", "file://srv/share", "\\\\srv\\share"},
      {Make::File, "\\\\srv\\share", "file://srv/share", "\\\\srv\\share"},
      {Make::Parse, "file://srv/", "file://srv/", "\\\\srv\\"},
      {Make::File, "\\ws\\app", "file:///ws", "\\ws"},
      {Make::File, "\\ws", "file:///", "\\"},
      {Make::Parse, "file:///C:/a//b//", "file:///C:/a", "C:\\a"},
      {Make::Parse, "file:///C:/a/b%5C.%5C", "file:///C:/a", "C:\\a"},
      {Make::Parse, "file:///C:/a%5C..", "file:///C:/a", "C:\\a"},
      {Make::Parse, "ftp://h/a/b", "file:///", "\\"},
      {Make::Parse, "urn:a:b", "file:///", "\\"},
  };
  for (const auto& [how, input, href, fs_path] : cases) {
    SCOPED_TRACE(std::string(name(how)) + " " + std::string(input));
    const Uri parent = Uri::dirname(make(how, input, kWindows));
    EXPECT_EQ(parent.to_string(), href);
    EXPECT_EQ(parent.fs_path(), fs_path);
    // A parent made in the system's own style would pass on Windows alone; it must take over the
    // style of its child.
    EXPECT_EQ(parent.style(), kWindows);
  }
}

// Upper and lower case are the same in the root and differ behind it: "C:" equals "c:" and
// "\\srv\share" equals "\\SRV\Share", but "C:\a\b" is not "C:\a\B". The kind of root counts as
// well: "\\srv\share" names a server, "\srv\share" a folder, and "\ws" without a drive is not
// "C:\ws".
TEST(UriWindows, IsEqual) {
  const EqualCase cases[] = {
      {Make::File, "C:\\ws\\app", Make::Parse, "file:///c:/ws//app/", true},
      {Make::File, "C:\\ws\\app", Make::File, "C:/ws/app/.", true},
      {Make::File, "C:\\ws", Make::File, "D:\\ws", false},
      {Make::File, "C:\\ws", Make::File, "\\ws", false},
      {Make::File, "C:\\a\\b", Make::File, "C:\\a\\B", false},
      {Make::Parse, "file:///C:/a%2Fb", Make::File, "C:\\a\\b", true},
      {Make::Parse, "file:///C:/a%5Cb", Make::File, "C:\\a\\b", true},
      {Make::Parse, "file:///C:", Make::File, "C:\\", true},
      {Make::File, "\\\\srv\\share\\x", Make::Parse, "file:////SRV/Share/x/", true},
      {Make::File, "\\\\srv\\share\\x", Make::File, "\\\\srv\\other\\x", false},
      {Make::File, "\\\\srv\\share", Make::File, "\\srv\\share", false},
      {Make::Parse, "ftp://h/a", Make::Parse, "ws://g/b", true},
  };
  for (const auto& [how_a, a, how_b, b, equal] : cases) {
    SCOPED_TRACE(std::string(a) + " vs " + std::string(b));
    const Uri ua = make(how_a, a, kWindows);
    const Uri ub = make(how_b, b, kWindows);
    EXPECT_EQ(ua.is_equal(ub), equal);
    EXPECT_EQ(ub.is_equal(ua), equal);
  }
}

// A path made into a URL in the Windows style gives that URL and fs_path again from its fs_path, and the URL's text
// parses to the same components and the same fs_path (for paths without "|", which the parser may read
// as a drive letter).
TEST(UriWindows, FileAgreesWithParsingItsTextAndItsLocalPath) {
  // Drives with both kinds of slash, a share, a server whose share comes from the random part, a
  // path without a drive, and a drive behind "\\?\".
  constexpr std::string_view kRoots[] = {"C:\\", "c:/", "\\\\srv\\sh\\", "//Srv/", "\\", "\\\\?\\D:\\"};
  constexpr std::string_view kAlphabet = "ab\\/. %#?^`{}<>\":;=@[]~\x01\x7f\xc3\xbc\xff";
  std::mt19937 rng(2027);
  for (int i = 0; i < 5000; ++i) {
    std::string path(kRoots[rng() % std::size(kRoots)]);
    // A plain letter after the root keeps the random part from changing it: "\" followed by a
    // random "\" would turn into the start of a server name.
    path += 'n';
    const std::size_t length = rng() % 16;
    for (std::size_t k = 0; k < length; ++k) path += kAlphabet[rng() % kAlphabet.size()];
    const Uri made = Uri::file(path, kWindows);
    ASSERT_EQ(made.scheme(), "file") << path;
    ASSERT_NE(made.fs_path().find('\\'), std::string::npos) << path;
    ASSERT_EQ(made.fs_path().find('/'), std::string::npos) << path;
    // The URL "file:///n:" of the path "\\n:" is the drive's root, "file:///n:/" from its fs_path.
    const Uri again = Uri::file(made.fs_path(), kWindows);
    // The local path is a fixed point: made into a URI again, it gives itself.
    ASSERT_EQ(again.fs_path(), made.fs_path()) << path;
    // Texts that end in ":" are left out because of the drive case above; their local paths have
    // already been compared.
    if (!made.to_string().ends_with(':')) {
      ASSERT_EQ(again.to_string(), made.to_string()) << path;
    }
    const Uri parsed = Uri::parse(made.to_string(), kWindows);
    ASSERT_EQ(made.fs_path(), parsed.fs_path()) << path;
    ASSERT_EQ(made.host(), parsed.host()) << path;
    ASSERT_EQ(made.url().host_type(), parsed.url().host_type()) << path;
    // As in the Posix test, "^" can be written differently by the parser, so the texts are not
    // compared for such paths.
    if (path.find('^') == std::string::npos) {
      ASSERT_EQ(made.to_string(), parsed.to_string()) << path;
    }
  }
}

// The number of characters at the start of path that belong to its root, in each style; 0 means a
// relative path.
struct RootCase {
  std::string_view path;
  std::size_t windows, posix;
};

// In the Windows style the root takes in the separator behind it when there is one: "C:\x" gives 3
// and "C:x" gives 2, "\\srv\sh\x" gives 9 and "//srv/sh" gives 8. Three backslashes name no
// server, so only the first one is the root, and "1:" is no drive, as a drive needs a letter. In
// the Posix style a leading "/" is the whole root, even in "//srv/sh".
TEST(PathStyle, RootLength) {
  using tessaly::utils::uri::root_length;
  const RootCase cases[] = {
      {"C:\\x", 3, 0},   {"c:/x", 3, 0},           {"C:", 2, 0},       {"C:x", 2, 0},     {"\\x", 1, 0},
      {"/x", 1, 1},      {"\\\\srv\\sh\\x", 9, 0}, {"//srv/sh", 8, 1}, {"\\\\srv", 5, 0}, {"\\\\srv\\", 6, 0},
      {"\\\\\\x", 1, 0}, {"x\\y", 0, 0},           {"", 0, 0},         {"1:\\x", 0, 0},
  };
  for (const auto& [path, windows, posix] : cases) {
    EXPECT_EQ(root_length(path, kWindows), windows) << path;
    EXPECT_EQ(root_length(path, kPosix), posix) << path;
  }
}

// A path as plain text and the parent expected in the given style; no URL is involved.
struct ParentCase {
  PathStyle style;
  std::string_view path, parent;
};

// Works on the text alone and leaves the separators as they are written: "C:/a//b/./" gives
// "C:/a". A root is its own parent, and a single relative name or an empty path gives ".". The
// parent of "\\s\h\x" is the root with its separator, "\\s\h\", whereas Uri::dirname gives a share
// without it. In the Posix style "\" is part of a name, so the parent of "/a\b" is "/".
TEST(PathStyle, ParentPath) {
  using tessaly::utils::uri::parent_path;
  const ParentCase cases[] = {
      {kWindows, "C:\\ws\\app", "C:\\ws"},
      {kWindows, "C:\\ws\\", "C:\\"},
      {kWindows, "C:\\", "C:\\"},
      {kWindows, "C:", "C:"},
      {kWindows, "C:/a//b/./", "C:/a"},
      {kWindows, "\\\\s\\h\\x", "\\\\s\\h\\"},
      {kWindows, "\\\\s\\h", "\\\\s\\h"},
      {kWindows, "\\a\\b", "\\a"},
      {kWindows, "a\\b", "a"},
      {kWindows, "a", "."},
      {kWindows, "", "."},
      {kWindows, "C:\\a\\..", "C:\\a"},
      {kPosix, "/a/b", "/a"},
      {kPosix, "/a", "/"},
      {kPosix, "/", "/"},
      {kPosix, "/a\\b", "/"},
      {kPosix, "//a//b//", "//a"},
      {kPosix, "a/b", "a"},
  };
  for (const auto& [style, path, parent] : cases) {
    EXPECT_EQ(parent_path(path, style), parent) << path;
  }
}

}  // namespace
