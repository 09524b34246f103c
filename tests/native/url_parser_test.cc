// URL parser: the web-platform-tests URL and IDNA data, own cases in the same shape, host helpers, and
// hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/json_data_reader.h"
#include "utils/text/utf8.h"
#include "utils/url/host.h"
#include "utils/url/percent_encode.h"
#include "utils/url/url.h"

namespace {

namespace url = tessaly::utils::url;
using tessaly::test::JsonDataReader;
using tessaly::utils::json::JsonArray;
using tessaly::utils::json::JsonObject;
using tessaly::utils::json::JsonValue;

std::string conformance_file(const std::string& name) { return std::string(TESSALY_CONFORMANCE_DIR) + "/url/" + name; }

/// The test objects (not the comment strings) of a data file. A missing or unreadable file is a failure
/// of the calling test.
std::vector<JsonObject> load_cases(const std::string& path) {
  // ADD_FAILURE records the failure without leaving the function, since a fatal ASSERT macro only
  // works where the return type is void. The caller gets an empty list and runs on, so tests add a
  // check that some cases were run.
  if (!std::filesystem::exists(path)) {
    ADD_FAILURE() << "test data missing: " << path;
    return {};
  }
  auto data = JsonDataReader::read_file(path);
  if (!data || !data->is_array()) {
    ADD_FAILURE() << "cannot read " << path;
    return std::vector<JsonObject>{};
  }
  std::vector<JsonObject> cases;
  for (const JsonValue& item : data->as_array()) {
    if (item.is_object()) cases.push_back(item.as_object());
  }
  return cases;
}

/// The components of `u` as the URL API's getters show them, keyed like the test data.
std::map<std::string, std::string> api_view(const url::Url& u) {
  const auto port = u.port();
  const std::string port_text = port ? std::to_string(*port) : "";
  // A query or fragment that is present but empty shows as "" in this view, just like an absent
  // one. Only href tells the two apart, which is why expect_round_trip also compares the hrefs.
  const auto query = u.query();
  const auto fragment = u.fragment();
  return {
      {"href", u.href()},
      {"protocol", std::string(u.scheme()) + ":"},
      {"username", std::string(u.username())},
      {"password", std::string(u.password())},
      {"host", std::string(u.host()) + (port ? ":" + port_text : "")},
      {"hostname", std::string(u.host())},
      {"port", port_text},
      {"pathname", std::string(u.path())},
      {"search", query && !query->empty() ? "?" + std::string(*query) : ""},
      {"hash", fragment && !fragment->empty() ? "#" + std::string(*fragment) : ""},
  };
}

/// Printable form of an input for failure lists (control and non-ASCII bytes as \xNN).
std::string show(std::string_view s) {
  std::string out;
  for (const char ch : s) {
    // Where char is signed, a byte such as 0xE9 would be negative and index kHex out of range. As
    // unsigned it splits into 14 and 9 and prints as \xE9.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

/// "" when `test` (an urltestdata-shaped object without base) passes, else what differed.
std::string check_url_case(const JsonObject& test) {
  const std::string& input = test.at("input").as_string();
  const auto parsed = url::parse(input);
  // The presence of the "failure" key decides; its value is not read.
  const bool expect_failure = test.count("failure") != 0;
  if (expect_failure) return parsed ? "parsed as " + show(parsed->href()) + ", expected failure" : "";
  if (!parsed) return "failed, expected " + show(test.at("href").as_string());
  std::string diff;
  // The loop runs over the view, not over the test object, so a component that the case leaves out
  // is not checked and a key that api_view does not produce is ignored. All differing components
  // are gathered, so one run shows the whole mismatch.
  for (const auto& [key, value] : api_view(*parsed)) {
    const auto it = test.find(key);
    if (it != test.end() && it->second.as_string() != value) {
      diff += key + "=" + show(value) + " (expected " + show(it->second.as_string()) + ") ";
    }
  }
  return diff;
}

// Tally of one data file. Skipped cases are not counted in it, and run equals passed plus the
// number of failures.
struct Outcome {
  std::size_t run = 0;
  std::size_t passed = 0;
  std::vector<std::string> failures;
};

Outcome run_url_cases(const std::vector<JsonObject>& cases) {
  Outcome out;
  for (const JsonObject& test : cases) {
    // Only cases with a null base are run, because check_url_case parses the input on its own.
    if (!test.at("base").is_null()) continue;
    ++out.run;
    const std::string diff = check_url_case(test);
    if (diff.empty()) {
      ++out.passed;
    } else {
      out.failures.push_back(show(test.at("input").as_string()) + ": " + diff);
    }
  }
  return out;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += "  " + line + "\n";
  return out;
}

TEST(UrlParserData, UrlTestDataWithoutBase) {
  const auto cases = load_cases(conformance_file("urltestdata.json"));
  const Outcome outcome = run_url_cases(cases);
  std::cout << "urltestdata.json without base: " << outcome.passed << " of " << outcome.run << " pass\n";
  // The exact count makes the test fail when load_cases drops entries or the data file changes,
  // instead of passing on fewer cases. Update it together with the data.
  EXPECT_EQ(outcome.run, 555U);
  EXPECT_TRUE(outcome.failures.empty()) << join_lines(outcome.failures);
}

TEST(UrlParserData, OwnCases) {
  const std::string path = std::string(TESSALY_TEST_DATA_DIR) + "/url/own_cases.json";
  const Outcome outcome = run_url_cases(load_cases(path));
  // Own cases may be added freely, so the count only has to show that the file was not empty.
  EXPECT_GT(outcome.run, 0U);
  EXPECT_TRUE(outcome.failures.empty()) << join_lines(outcome.failures);
}

// Host cases run as URL parsing of "https://" + input + "/x"; every case must pass.
struct IdnaFile {
  const char* name;
  std::size_t cases;  // without the empty input, which the upstream harness skips too
};

constexpr IdnaFile kIdnaFiles[] = {
    {"toascii.json", 87},
    {"IdnaTestV2.json", 2670},
    {"IdnaTestV2-removed.json", 20},
};

TEST(UrlParserData, IdnaHosts) {
  for (const IdnaFile& file : kIdnaFiles) {
    SCOPED_TRACE(file.name);
    const auto cases = load_cases(conformance_file(file.name));
    // Being fatal, this ends the whole test, so the files after an empty one are not run.
    ASSERT_FALSE(cases.empty());
    std::size_t run = 0, passed = 0;
    std::vector<std::string> failures;
    for (const JsonObject& test : cases) {
      const std::string& input = test.at("input").as_string();
      if (input.empty()) continue;  // skipped by the upstream harness too
      ++run;
      const auto parsed = url::parse("https://" + input + "/x");
      const JsonValue& output = test.at("output");
      bool ok = false;
      if (output.is_null()) {
        // A null output means that the host must be refused, so any parsed URL is a mismatch.
        ok = !parsed;
        if (!ok) failures.push_back(show(input) + " -> " + show(parsed->href()) + " (expected failure)");
      } else {
        const std::string& host = output.as_string();
        // Path and href are checked along with the host to catch an input that ends the host
        // early. With "a/b" as input, for example, the host would be "a" and the path "/b/x".
        ok = parsed && parsed->host() == host && parsed->path() == "/x" && parsed->href() == "https://" + host + "/x";
        if (!ok)
          failures.push_back(show(input) + " -> " + (parsed ? show(parsed->host()) : "failure") + " (expected " +
                             show(host) + ")");
      }
      passed += ok;
    }
    std::cout << file.name << ": " << passed << " of " << run << " pass\n";
    EXPECT_EQ(run, file.cases);
    EXPECT_TRUE(failures.empty()) << join_lines(failures);
  }
}

// Serialising and parsing again changes nothing, the href is ASCII, and the components laid end to end
// rebuild the href: checked over every URL the test data makes.
void expect_round_trip(const url::Url& u) {
  SCOPED_TRACE(show(u.href()));
  // A fatal assertion returns from this helper only. The calling test goes on and has to look at
  // HasFailure itself if it wants to stop.
  for (const char c : u.href()) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
  const auto again = url::parse(u.href());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->href(), u.href());
  EXPECT_EQ(api_view(*again), api_view(u));
  std::string rebuilt = std::string(u.scheme()) + ":";
  if (u.host_type() != url::HostType::None) {
    rebuilt += "//";
    rebuilt += u.username();
    if (!u.password().empty()) rebuilt += ":" + std::string(u.password());
    // Either part alone needs the "@". An empty username with password "p" gives ":p@", while a
    // username without a password is written without the colon.
    if (!u.username().empty() || !u.password().empty()) rebuilt += "@";
    rebuilt += u.host();
    if (u.port()) rebuilt += ":" + std::to_string(*u.port());
  } else if (!u.has_opaque_path() && u.path().substr(0, 2) == "//") {
    // Without a host, a path such as "//x" straight after the scheme would be read as host "x" on
    // the next parse. The "/." in front keeps it a path, as in "foo:/.//x".
    rebuilt += "/.";
  }
  rebuilt += u.path();
  if (u.query()) rebuilt += "?" + std::string(*u.query());
  if (u.fragment()) rebuilt += "#" + std::string(*u.fragment());
  EXPECT_EQ(rebuilt, u.href());
}

TEST(UrlParserProperties, ReparseIsStable) {
  std::vector<std::string> inputs;
  for (const std::string& path :
       {conformance_file("urltestdata.json"), std::string(TESSALY_TEST_DATA_DIR) + "/url/own_cases.json"}) {
    // Cases that have a base are taken too and parsed without it. Those that cannot stand alone
    // fail to parse and are passed over below.
    for (const JsonObject& test : load_cases(path)) inputs.push_back(test.at("input").as_string());
  }
  ASSERT_FALSE(inputs.empty());
  std::size_t parsed = 0;
  for (const std::string& input : inputs) {
    if (const auto u = url::parse(input)) {
      ++parsed;
      expect_round_trip(*u);
    }
  }
  // Keeps the test from passing with hardly a round trip made, should the parser refuse almost
  // everything.
  EXPECT_GT(parsed, 100U);
}

TEST(UrlParserProperties, RandomInputsReparseStably) {
  // Random strings over the characters that steer the state machine.
  constexpr std::string_view kAlphabet = "aZ09:/\\?#@[]%.2eE|C \t\x01\x7f\xc3\xa9\xff";
  // The prefixes mix special schemes (http, ws, file) with others, with and without "//", so that
  // the random tail starts in different parser states.
  constexpr std::string_view kPrefixes[] = {"http://", "file:", "file://", "foo:", "foo://", "ws:", "a:/"};
  // The seed is fixed and the values are reduced with % instead of a library distribution, so each
  // run and platform gets the same inputs and a failure can be repeated.
  std::mt19937 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    std::string input(kPrefixes[rng() % std::size(kPrefixes)]);
    const std::size_t length = rng() % 24;
    for (std::size_t k = 0; k < length; ++k) input += kAlphabet[rng() % kAlphabet.size()];
    if (const auto u = url::parse(input)) {
      expect_round_trip(*u);
      // Stops at the first bad input instead of flooding the log. The input is added here because
      // the helper's trace shows only the href made from it.
      if (testing::Test::HasFailure()) {
        ADD_FAILURE() << "input " << show(input);
        return;
      }
    }
  }
}

// Hosts on their own: IPv4 number forms, IPv6 serialisation, the ends-in-a-number rule.
TEST(UrlHost, Ipv4AndIpv6Forms) {
  struct Ipv4Case {
    std::string_view input;
    std::optional<std::uint32_t> expected;
  };
  // The last part fills all the bytes that are left: in "1.2.65535" it covers two, giving
  // 0x0102FFFF, and 65536 no longer fits. A leading 0 means octal, so "08" fails on its digit,
  // while a long row of zeros before a 1 must not count as overflow. A bare "0x" is zero.
  const Ipv4Case ipv4_cases[] = {
      {"127.0.0.1", 0x7F000001},     {"0x7F.1", 0x7F000001},
      {"0177.0.0.1", 0x7F000001},    {"1.2.65535", 0x0102FFFF},
      {"1.2.65536", std::nullopt},   {"0xffffffff", 0xFFFFFFFF},
      {"0x100000000", std::nullopt}, {"00000000000000000000000001", 1},
      {"1..2", std::nullopt},        {"", std::nullopt},
      {"08", std::nullopt},          {"0x", 0},
  };
  for (const auto& [input, expected] : ipv4_cases) {
    EXPECT_EQ(url::parse_ipv4(input), expected) << input;
  }
  struct Ipv6Case {
    std::string_view input;
    std::string_view serialized;  // "" for failure
  };
  const Ipv6Case ipv6_cases[] = {
      {"::", "::"},
      {"0:0:0:0:0:0:0:0", "::"},
      {"1::", "1::"},
      {"::1:0:0", "::1:0:0"},
      {"1:0:0:1:0:0:0:1", "1:0:0:1::1"},
      {"0:0:1:0:0:1:0:0", "::1:0:0:1:0:0"},
      {"FFFF:0:0:0:1:0:0:0", "ffff::1:0:0:0"},
      {"::127.0.0.1", "::7f00:1"},
      {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
      {"1:2:3:4:5:6:7:1.2.3.4", ""},
      {"::1.2.3.4.5", ""},
      {":1", ""},
      {"1:::2", ""},
      {"1:2:3:4:5:6:7", ""},
      {"g::", ""},
  };
  for (const auto& [input, serialized] : ipv6_cases) {
    const auto address = url::parse_ipv6(input);
    // "" can stand for failure because even the shortest address serialises to "::".
    EXPECT_EQ(address ? url::serialize_ipv6(*address) : "", serialized) << input;
  }
  struct NumberCase {
    std::string_view domain;
    bool ends_in_number;
  };
  // One trailing dot is ignored, so "a.1." counts, but "a.." leaves an empty last label and does
  // not. "09" counts although 9 is no octal digit: such a host goes to the IPv4 parser and fails
  // there instead of passing as a domain.
  const NumberCase number_cases[] = {
      {"a.1", true}, {"a.1.", true}, {"a.0x", true}, {"a.0xg", false}, {"1.a", false},
      {"", false},   {".", false},   {"a..", false}, {"09", true},     {"a.b", false},
  };
  for (const auto& [domain, expected] : number_cases) {
    EXPECT_EQ(url::ends_in_a_number(domain), expected) << domain;
  }
}

TEST(UrlPercentEncoding, DecodeAndEncode) {
  struct Case {
    std::string_view input;
    std::string_view decoded;
  };
  // A "%" without two hex digits after it stays as it is, and decoding resumes at the next byte:
  // in "%%41" the first "%" is kept and "%41" becomes "A". The "%00x" row gives its length because
  // a view made from the bare literal would end at the NUL.
  const Case cases[] = {
      {"a%20b", "a b"},
      {"%", "%"},
      {"%2", "%2"},
      {"%zz", "%zz"},
      {"%41%4a%4A", "AJJ"},
      {"%%41", "%A"},
      {"%ff", "\xff"},
      {"%00x", std::string_view("\0x", 2)},
      {"", ""},
  };
  for (const auto& [input, decoded] : cases) EXPECT_EQ(url::percent_decode(input), decoded) << input;

  // Which bytes each set encodes, spot-checked at the edges the standard draws.
  std::string out;
  // The length of 17 includes the leading NUL. 0x80 and 0xFF come out as %80 and %FF: the encoder
  // works byte by byte and does not replace malformed UTF-8, unlike url::parse in the tests below.
  url::percent_encode(out, std::string_view("\0 \"#'<>?^`{}|~\x7f\x80\xff", 17), url::kPathSet);
  EXPECT_EQ(out, "%00%20%22%23'%3C%3E%3F%5E%60%7B%7D|~%7F%80%FF");
  out.clear();
  // Here "'" is encoded and "?" is not, the reverse of the path set above.
  url::percent_encode(out, "'#?", url::kSpecialQuerySet);
  EXPECT_EQ(out, "%27%23?");
  out.clear();
  url::percent_encode(out, "/:;=@[\\]^|$", url::kUserinfoSet);
  EXPECT_EQ(out, "%2F%3A%3B%3D%40%5B%5C%5D%5E%7C$");
}

// Byte strings that are not well-formed UTF-8, hold NULs or are very long.
TEST(UrlParserHostileInput, InvalidUtf8BecomesReplacementCharacter) {
  struct Case {
    std::string_view input;
    std::optional<std::string_view> href;
  };
  // A sequence cut short gives one U+FFFD for all its bytes, as with E2 82. Bytes that cannot
  // begin or continue a sequence give one each: ED A0 80, a surrogate, makes three and C0 AF, an
  // overlong form, makes two.
  const Case cases[] = {
      {"http://h/\xff", "http://h/%EF%BF%BD"},
      {"http://h/?\xc3", "http://h/?%EF%BF%BD"},
      {"http://h/#\xed\xa0\x80", "http://h/#%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"foo:\xe2\x82", "foo:%EF%BF%BD"},
      {"foo://\xc0\xaf/", "foo://%EF%BF%BD%EF%BF%BD/"},
      {"http://\xff/", std::nullopt},   // U+FFFD is not allowed in a domain
      {"http://a%ff/", std::nullopt},   // nor when it comes from percent-decoding
      {"\xffhttp://h/", std::nullopt},  // not a scheme
  };
  for (const auto& [input, href] : cases) {
    const auto u = url::parse(input);
    EXPECT_EQ(u ? std::optional<std::string_view>(u->href()) : std::nullopt, href) << show(input);
  }
}

TEST(UrlParserHostileInput, EveryByteInEveryPosition) {
  constexpr std::string_view kTemplates[][2] = {
      {"", "http://h/"},  {"http", "://h/"}, {"http://", "h/"},  {"http://h", "/"},    {"http://u", "@h/"},
      {"http://h:", "/"}, {"http://h/", ""}, {"http://h/?", ""}, {"http://h/#", ""},   {"foo:", ""},
      {"foo://", "/"},    {"file://", "/"},  {"file:///", ""},   {"http://[", "::]/"},
  };
  std::size_t parsed = 0;
  // The counter is an int because a char type cannot reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    for (const auto& [before, after] : kTemplates) {
      std::string input(before);
      input += byte;
      input += after;
      const auto u = url::parse(input);
      // A refusal is a valid outcome here; the template cases only demand that whatever does parse
      // also survives the round trip.
      if (!u) continue;
      ++parsed;
      expect_round_trip(*u);
    }
    // The byte alone, and doubled with a NUL between.
    EXPECT_FALSE(url::parse(std::string_view(&byte, 1)));
    const auto twice = std::string{byte, '\0', byte};
    EXPECT_FALSE(url::parse(twice));
  }
  // At least 257 of the 14 * 256 = 3584 templated inputs have to parse, so the round trips cannot
  // quietly be skipped.
  EXPECT_GT(parsed, 256U);
}

TEST(UrlParserHostileInput, NulBytesArePartOfTheInput) {
  // The lengths in this test count the embedded NULs. Without them each view would end at its
  // first NUL and a different, shorter input would be tested.
  const auto path = url::parse(std::string_view("http://h/a\0b", 12));
  ASSERT_TRUE(path);
  EXPECT_EQ(path->href(), "http://h/a%00b");
  EXPECT_FALSE(url::parse(std::string_view("http://a\0b/", 11)));
  EXPECT_FALSE(url::parse(std::string_view("foo://a\0b/", 10)));
  // Leading and trailing NULs are C0 controls and are stripped.
  const auto stripped = url::parse(std::string_view("\0\0foo:x\0", 8));
  ASSERT_TRUE(stripped);
  EXPECT_EQ(stripped->href(), "foo:x");
}

TEST(UrlParserHostileInput, MegabyteInputs) {
  constexpr std::size_t kSize = 1 << 20;
  // Whole units are added until `bytes` is reached, so the result can be longer than asked. A unit
  // of three bytes ends at 349526 units, or 1048578 bytes.
  auto repeat = [](std::string_view unit, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) out += unit;
    return out;
  };
  struct Case {
    std::string input;
    std::optional<std::size_t> href_size;  // nullopt: must fail
  };
  const std::string segments = repeat("a/../", kSize);
  const std::string long_path = repeat("x", kSize);
  // The sizes follow from the growth per byte: a space in a path becomes %20 (3 bytes), and a
  // stray 0xFF becomes %EF%BF%BD (9). In the opaque path of "foo:" only the last space, before the
  // "?", is encoded, hence the + 2.
  const std::vector<Case> cases = {
      {"http://h/" + segments, std::string_view("http://h/").size()},
      {"http://h/" + repeat("../", kSize), std::string_view("http://h/").size()},
      {"http://h/" + long_path, std::string_view("http://h/").size() + kSize},
      {"http://h/" + repeat(" ", kSize) + "x", std::string_view("http://h/").size() + 3 * kSize + 1},
      {"foo:" + repeat("a ", kSize) + "?", std::string_view("foo:?").size() + kSize + 2},
      {"http://" + repeat("a@", kSize) + "h/", std::nullopt},  // set below
      {"http://" + repeat("a", kSize) + "/", std::string_view("http:///").size() + kSize},
      {"http://" + repeat("1.", kSize) + "/", std::nullopt},
      {"http://[" + repeat("1:", kSize) + "]/", std::nullopt},
      {"http://h:" + repeat("9", kSize) + "/", std::nullopt},
      {repeat("a", kSize) + ":b", kSize + 2},
      {repeat("a", kSize), std::nullopt},
      // 349525 labels that each need Punycode: "é." becomes "xn--9ca.".
      {"http://" + repeat("\xc3\xa9.", kSize) + "/", std::string_view("http:///").size() + kSize / 3 * 8 + 8},
      // A right-to-left label far from a label that breaks the Bidi Rule still fails the domain.
      {"http://1a." + repeat("\xc3\xa9.", kSize) + "\xd7\x90/", std::nullopt},
      {"http://\xd7\x90." + repeat("\xc3\xa9.", kSize) + "1a/", std::nullopt},
      {"http://h/?" + repeat("\xff", kSize), std::string_view("http://h/?").size() + 9 * kSize},
      {"http://h/#" + repeat(std::string_view("\0", 1), kSize) + "x",
       std::string_view("http://h/#").size() + 3 * kSize + 1},
      {repeat("\t", kSize) + "foo:" + repeat("\n", kSize) + "x", std::string_view("foo:x").size()},
  };
  for (const auto& [input, href_size] : cases) {
    SCOPED_TRACE(show(input.substr(0, 24)));
    const auto u = url::parse(input);
    // This row has no href_size although it must parse, so it has to be handled before the nullopt
    // check below.
    if (input.rfind("http://a@a@", 0) == 0) {
      // Every "@" but the last one joins the username as %40.
      ASSERT_TRUE(u);
      EXPECT_EQ(u->host(), "h");
      // There are kSize / 2 = 524288 units of "a@". All the letters stay, and 524287 of the "@"
      // grow to three bytes each, 2097149 in total.
      EXPECT_EQ(u->username().size(), kSize / 2 + 3 * (kSize / 2 - 1));
      continue;
    }
    if (!href_size) {
      EXPECT_FALSE(u);
      continue;
    }
    ASSERT_TRUE(u);
    // Only sizes are compared, so a mismatch does not print megabytes of text.
    EXPECT_EQ(u->href().size(), *href_size);
  }
}

}  // namespace
