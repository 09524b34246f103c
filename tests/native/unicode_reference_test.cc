// The Unicode tables against Node.js's own Unicode data, for every code point: case mappings,
// Alphabetic, the JSON5 identifier and space classes, and NFC (alone and next to neighbours that
// compose or reorder). Node.js answers through tests/native/support/unicode_reference.mjs; the tests
// are skipped when its Unicode version is not the tables' version.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_line.h"
#include "utils/json5/lexer.h"
#include "utils/unicode/normalize.h"
#include "utils/unicode/unicode.h"

namespace tessaly::utils::unicode {
namespace {

// The inclusive end of the loops over code points. Each test builds its expected values from the
// lines of reference(), walks the code points without the surrogates, counts all mismatches and
// prints the first 20, so a table that is wrong throughout does not flood the output.
constexpr char32_t kLast = 0x10FFFF;
// Surrogates are no Unicode scalar values and have no well-formed UTF-8, so the loops leave them
// out.
bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// A stream from popen must be closed with pclose, which also waits for the child process. The exit
// status is dropped: reference() judges a run by its output.
struct PipeCloser {
  void operator()(FILE* f) const noexcept { pclose(f); }
};

// The lines Node.js prints for `section`, without the version line; nullopt (with `skip` set) when
// Node.js cannot be run or has another Unicode version.
std::optional<std::vector<std::string>> reference(const char* section, std::string* skip) {
#ifndef TESSALY_NODE
  (void)section;
  *skip = "no node executable was found when the tests were configured";
  return std::nullopt;
#else
  using tessaly::testing_support::shell_quote;
  // Both paths are quoted for the shell; section goes in as it stands, so it must be a plain word.
  // With 2>&1 an error message becomes part of the text, and one printed in place of the version
  // ends up in the skip reason.
  const std::string command =
      shell_quote(TESSALY_NODE) + " " + shell_quote(TESSALY_UNICODE_REFERENCE) + " " + section + " 2>&1";
  std::unique_ptr<FILE, PipeCloser> pipe(popen(tessaly::testing_support::shell_line(command).c_str(), "r"));
  if (!pipe) {
    *skip = "could not run " + command;
    return std::nullopt;
  }
  std::string text;
  std::array<char, 65536> buffer{};
  while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get())) text.append(buffer.data(), n);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // No output at all gives an empty version, which fails the comparison below, so the erase of the
  // first line is not reached with an empty vector.
  const std::string version = lines.empty() ? "" : lines.front();
  // The script's version has two parts and the tables' has three: "15.1" matches "15.1.0".
  if (version + ".0" != ucd::kVersion) {
    *skip = "Node.js reports Unicode " + version + ", the tables are " + ucd::kVersion;
    return std::nullopt;
  }
  lines.erase(lines.begin());
  return lines;
#endif
}

// Hexadecimal code points separated by spaces: "69 307" gives U+0069 U+0307, and an empty text
// gives an empty string. An item that does not start with a number makes std::stoul throw.
std::u32string parse_code_points(const std::string& text) {
  std::u32string out;
  std::istringstream in(text);
  for (std::string item; in >> item;) out.push_back(static_cast<char32_t>(std::stoul(item, nullptr, 16)));
  return out;
}

// Keeps empty fields, so the number of fields is the number of separators plus one: "41;;" gives
// "41", "" and "". The field counts asserted in the tests rely on this.
std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find(separator, start);
    out.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

// "first last value" lines as a value for every code point (0 outside the ranges).
std::vector<int> expand_ranges(const std::vector<std::string>& lines) {
  // Indexed directly by code point, surrogates included, hence one element more than kLast.
  std::vector<int> values(kLast + 1, 0);
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string first, last;
    int value = 0;
    in >> first >> last >> value;
    // Both ends belong to the range. They must not lie above kLast, since the index is not
    // checked; where ranges overlap, the later line wins.
    for (auto c = std::stoul(first, nullptr, 16); c <= std::stoul(last, nullptr, 16); ++c) values[c] = value;
  }
  return values;
}

// A macro because GTEST_SKIP and ASSERT_FALSE return from the function they stand in, which must
// be the test itself. It declares skip_reason and lines in the caller's scope, so it fits once per
// scope, and section must be a string literal because it is joined to the message. lines is an
// optional: the tests read *lines.
#define REFERENCE_OR_SKIP(lines, section)              \
  std::string skip_reason;                             \
  const auto lines = reference(section, &skip_reason); \
  if (!lines) GTEST_SKIP() << skip_reason;             \
  ASSERT_FALSE(lines->empty()) << "no output for " section

TEST(UnicodeReference, CaseMappingsOfEveryCodePoint) {
  REFERENCE_OR_SKIP(lines, "case");
  // Lowercase and uppercase by code point. A code point without an entry is expected to map to
  // itself.
  std::map<char32_t, std::pair<std::u32string, std::u32string>> changed;
  for (const std::string& line : *lines) {
    const auto fields = split(line, ';');
    ASSERT_EQ(fields.size(), 3U) << line;
    changed[static_cast<char32_t>(std::stoul(fields[0], nullptr, 16))] = {parse_code_points(fields[1]),
                                                                          parse_code_points(fields[2])};
  }
  std::size_t mismatches = 0;
  for (char32_t c = 0; c <= kLast; ++c) {
    if (is_surrogate(c)) continue;
    const std::u32string self(1, c);
    const auto it = changed.find(c);
    const std::string lower = encode_utf8(it == changed.end() ? self : it->second.first);
    const std::string upper = encode_utf8(it == changed.end() ? self : it->second.second);
    const std::string text = encode_utf8(self);
    if (to_lower(text) != lower || to_upper(text) != upper) {
      if (++mismatches <= 20) ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
  EXPECT_EQ(mismatches, 0U);
}

TEST(UnicodeReference, AlphabeticOfEveryCodePoint) {
  REFERENCE_OR_SKIP(lines, "alphabetic");
  const std::vector<int> expected = expand_ranges(*lines);
  std::size_t mismatches = 0;
  for (char32_t c = 0; c <= kLast; ++c) {
    if (is_surrogate(c)) continue;
    if (is_alphabetic(c) != (expected[c] != 0) && ++mismatches <= 20) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
  EXPECT_EQ(mismatches, 0U);
  // One past the last code point: the lookup must answer false for values outside Unicode too.
  EXPECT_FALSE(is_alphabetic(0x110000));
}

TEST(UnicodeReference, Json5ClassesOfEveryCodePoint) {
  REFERENCE_OR_SKIP(lines, "json5");
  // Values as read below: 1 is a space, 2 can start an identifier, 3 can only continue one, and 0
  // is none of these.
  const std::vector<int> category = expand_ranges(*lines);
  std::size_t mismatches = 0;
  for (char32_t c = 0x80; c <= kLast; ++c) {
    if (is_surrogate(c)) continue;
    // Besides the categories: NBSP and BOM are JSON5 white space, LS and PS line terminators, ZWNJ and
    // ZWJ identifier parts.
    const bool space = category[c] == 1 || c == 0xFEFF || c == 0x2028 || c == 0x2029;
    const bool start = category[c] == 2;
    const bool part = start || category[c] == 3 || c == 0x200C || c == 0x200D;
    if ((json5::is_space(c) != space || json5::is_name_start(c) != start || json5::is_name_part(c) != part) &&
        ++mismatches <= 20) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
  EXPECT_EQ(mismatches, 0U);
}

TEST(UnicodeReference, NfcOfEveryCodePointAndItsNeighbours) {
  REFERENCE_OR_SKIP(lines, "nfc");
  std::vector<std::pair<std::u32string, std::u32string>> templates;
  std::map<std::pair<std::size_t, char32_t>, std::u32string> changed;
  for (const std::string& line : *lines) {
    if (line.starts_with("template ")) {
      // Drops the 9 characters of "template ". The first field is not read: a template's index is
      // its position among the template lines, and the keys of the other lines refer to that.
      const auto fields = split(line.substr(9), ';');
      ASSERT_EQ(fields.size(), 3U) << line;
      templates.emplace_back(parse_code_points(fields[1]), parse_code_points(fields[2]));
      continue;
    }
    const auto fields = split(line, ';');
    ASSERT_EQ(fields.size(), 2U) << line;
    // The key is a decimal template index and a hexadecimal code point: "2 C5" is template 2 with
    // U+00C5.
    std::istringstream key(fields[0]);
    std::size_t t = 0;
    std::string cp;
    key >> t >> cp;
    changed[{t, static_cast<char32_t>(std::stoul(cp, nullptr, 16))}] = parse_code_points(fields[1]);
  }
  ASSERT_FALSE(templates.empty());
  std::size_t mismatches = 0;
  for (std::size_t t = 0; t < templates.size(); ++t) {
    for (char32_t c = 0; c <= kLast; ++c) {
      if (is_surrogate(c)) continue;
      std::u32string text = templates[t].first + c + templates[t].second;
      const auto it = changed.find({t, c});
      // Has to be a copy, because to_nfc rewrites text in place.
      const std::u32string expected = it == changed.end() ? text : it->second;
      // Asked before to_nfc, while text is still the input. It must be true exactly when the
      // reference lists no change for this template and code point.
      const bool already = is_nfc(text);
      to_nfc(text);
      if ((text != expected || already != (it == changed.end())) && ++mismatches <= 20) {
        ADD_FAILURE() << "template " << t << ", U+" << std::hex << static_cast<unsigned>(c);
      }
    }
  }
  EXPECT_EQ(mismatches, 0U);
}

}  // namespace
}  // namespace tessaly::utils::unicode
