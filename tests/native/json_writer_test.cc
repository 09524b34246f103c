/*
 * Checks JSON output from three sides: a table of values with their exact text, one value nested a
 * million arrays deep, and round trips through the JSON5 reader. A round trip parses a text,
 * writes the value, parses that output and writes it again, so a failure can come from the reader
 * as well as the writer. Its inputs are a few literals and the files of a suite folder, which has
 * to exist on disk.
 */
#include "utils/json/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include "utils/json5/reader.h"

namespace tessaly::utils::json {
namespace {

namespace fs = std::filesystem;

struct WriteCase {
  JsonValue value;
  std::string_view text;
};

TEST(JsonWriter, WritesCompactJson) {
  const WriteCase cases[] = {
      {nullptr, "null"},
      {true, "true"},
      {false, "false"},
      {0, "0"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      // Doubles: shortest round-trip form, never mistaken for an integer.
      {1.5, "1.5"},
      {1.0, "1.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {1e22, "1e+22"},
      {123456789012345680.0, "123456789012345680.0"},  // fixed form is shorter here, so ".0" is added
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      // Strings: quote, backslash and control characters escaped; the rest copied as UTF-8.
      {"", "\"\""},
      {"a\"b\\c/", R"("a\"b\\c/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {JsonValue(std::string("\x00\x01\x1f\x7f", 4)), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"\u00E9\u2028\U0001F600", "\"\u00E9\u2028\U0001F600\""},
      {"a\xFF"
       "b\xE2\x82",
       "\"a\uFFFDb\uFFFD\""},  // not UTF-8: each invalid part becomes U+FFFD
      // Containers: members in byte order of their names.
      {JsonArray{}, "[]"},
      {JsonObject{}, "{}"},
      {JsonArray{1, "x", JsonArray{}, JsonObject{}}, R"([1,"x",[],{}])"},
      {JsonObject{{"b", JsonArray{1, JsonObject{{"c", nullptr}}}}, {"a", JsonArray{}}, {"\"", 2}},
       R"({"\"":2,"a":[],"b":[1,{"c":null}]})"},
      {JsonArray{JsonArray{JsonArray{1}}, 2}, "[[[1]],2]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(write_json(c.value), c.text);
  }
}

TEST(JsonWriter, WritesDeepValuesWithoutDeepRecursion) {
  constexpr std::size_t kDepth = 1'000'000;
  JsonValue root = JsonArray{};
  JsonValue* tip = &root;
  // The root is the first array, so the loop starts at 1 and adds 999,999 more. emplace_back
  // returns the new element and tip moves into it; an array gets no second element after that, so
  // no growth can move what tip points to.
  for (std::size_t i = 1; i < kDepth; ++i) tip = &tip->as_array().emplace_back(JsonArray{});
  tip->as_array().emplace_back(JsonObject{{"k", 1}});
  const std::string text = write_json(root);
  EXPECT_EQ(text, std::string(kDepth, '[') + R"({"k":1})" + std::string(kDepth, ']'));
}

// Whatever the reader yields, written as JSON and read again, is the same value (doubles to the bit).
bool identical(const JsonValue& a, const JsonValue& b) {
  // The kinds must match first: an integer 1 that came back as the double 1.0 is a change, even
  // though the numbers are equal. It also lets the code below test only a before using both as the
  // same kind.
  if (a.storage().index() != b.storage().index()) return false;
  // 0.0 == -0.0 is true, so the sign bits are compared as well. A NaN equals nothing, itself
  // included, and would fail here.
  if (a.is_double())
    return a.as_double() == b.as_double() && std::signbit(a.as_double()) == std::signbit(b.as_double());
  if (a.is_array()) {
    if (a.as_array().size() != b.as_array().size()) return false;
    for (std::size_t i = 0; i < a.as_array().size(); ++i) {
      if (!identical(a.as_array()[i], b.as_array()[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (a.as_object().size() != b.as_object().size()) return false;
    // The size check above lets j advance with i without a test of its own end.
    for (auto i = a.as_object().begin(), j = b.as_object().begin(); i != a.as_object().end(); ++i, ++j) {
      if (i->first != j->first || !identical(i->second, j->second)) return false;
    }
    return true;
  }
  return a == b;
}

void expect_round_trip(std::string_view json5_text) {
  const auto value = json5::parse(json5_text);
  // A failed ASSERT returns from this helper only; the caller's loop goes on with its next text.
  ASSERT_TRUE(value.has_value());
  const std::string written = write_json(*value);
  const auto again = json5::parse(written);
  ASSERT_TRUE(again.has_value()) << written;
  EXPECT_TRUE(identical(*value, *again)) << written;
  // Writing the reparsed value must give the same text, so the output is stable after one pass.
  EXPECT_EQ(write_json(*again), written);
}

TEST(JsonWriter, ReaderValuesRoundTrip) {
  const std::string_view texts[] = {
      "[0.1, 0.2, 0.30000000000000004, 1e300, 2.2250738585072014e-308, 4.9406564584124654e-324, -0.0, -0, 5.]",
      "[9223372036854775807, -9223372036854775808, 0xFFFFFFFF, NaN, -Infinity, 1e400]",
      "{b: 'x\\u0000\\x1F\\\\\"', a: [{}, []], 'é': '\\uD83D\\uDE00\\uD800', '': null}",
      "{nested: {deeper: {deepest: [true, false, null, 'a\\\nb']}}}",
  };
  for (const auto text : texts) {
    SCOPED_TRACE(std::string(text));
    expect_round_trip(text);
  }
  const fs::path suite = fs::path(TESSALY_CONFORMANCE_DIR) / "json5";
  ASSERT_TRUE(fs::is_directory(suite)) << "the JSON5 test suite is missing: " << suite;
  for (const auto& entry : fs::recursive_directory_iterator(suite)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".json" && extension != ".json5")) continue;
    // Binary mode keeps line endings as they are in the file.
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!json5::parse(content.str())) continue;  // the few valid cases this reader rejects by its number rule
    SCOPED_TRACE(entry.path().string());
    expect_round_trip(content.str());
  }
}

}  // namespace
}  // namespace tessaly::utils::json
