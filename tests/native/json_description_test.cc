/*
 * Replays a table of JSON cases against JsonDescription and compares the operations, numbers and
 * texts it reports after a step is packed. The steps of a case share one description object and
 * run in order, so what an earlier step leaves in it can affect a later one. A second test feeds
 * it malformed UTF-8 and expects a refusal.
 */
#include "binding/json_description.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "utils/json5/reader.h"

namespace tessaly::binding {
namespace {

using utils::json::JsonValue;

// A table that does not parse fails the expectation and comes back as an empty array, on which the
// caller then stops.
JsonValue read_cases() {
  std::ifstream in(std::string(TESSALY_TEST_DATA_DIR) + "/json_description/cases.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto cases = utils::json5::parse(text.str());
  EXPECT_TRUE(cases.has_value()) << "tests/data/json_description/cases.json does not parse";
  return cases ? *std::move(cases) : JsonValue(utils::json::JsonArray{});
}

std::vector<std::uint32_t> expected_ops(const JsonValue& list) {
  std::vector<std::uint32_t> ops;
  for (const auto& op : list.as_array()) ops.push_back(static_cast<std::uint32_t>(op.as_int()));
  return ops;
}

std::vector<double> expected_numbers(const JsonValue& list) {
  std::vector<double> numbers;
  for (const auto& number : list.as_array()) {
    // A number may be held as an integer or as a double; both are widened to double for the
    // comparison.
    numbers.push_back(number.is_double() ? number.as_double() : static_cast<double>(number.as_int()));
  }
  return numbers;
}

// Every step of every case of the table that the JavaScript builder's test reads too: the packer gives
// exactly the description the table holds.
TEST(JsonDescription, PacksTheTableOfCases) {
  const JsonValue cases = read_cases();
  ASSERT_TRUE(cases.is_array());
  ASSERT_FALSE(cases.as_array().empty());
  for (const auto& test_case : cases.as_array()) {
    const std::string& name = test_case.as_object().at("name").as_string();
    JsonDescription description;
    int step_number = 0;
    for (const auto& step : test_case.as_object().at("steps").as_array()) {
      SCOPED_TRACE(name + ", step " + std::to_string(++step_number));
      const auto& fields = step.as_object();
      // Only the presence of this field counts, its value is not read.
      if (fields.contains("forgetFirst")) description.forget_keys();
      ASSERT_TRUE(description.pack(fields.at("value")));
      // copy_ops gets a bare pointer, so the buffer is first sized from op_count(), asked after
      // pack.
      std::vector<std::uint32_t> ops(description.op_count());
      description.copy_ops(ops.data());
      EXPECT_EQ(ops, expected_ops(fields.at("ops")));
      EXPECT_EQ(description.numbers(), expected_numbers(fields.at("numbers")));
      std::vector<std::string> texts;
      for (std::size_t i = 0; i < description.text_count(); ++i) {
        bool ascii = false;
        texts.emplace_back(description.text(i, &ascii));
      }
      std::vector<std::string> wanted;
      for (const auto& text : fields.at("texts").as_array()) wanted.push_back(text.as_string());
      EXPECT_EQ(texts, wanted);
      description.keys_made();
    }
  }
}

// What the packer refuses goes to the direct conversion: text that is not UTF-8.
TEST(JsonDescription, RefusesTextThatIsNotUtf8) {
  JsonDescription description;
  EXPECT_FALSE(description.pack(JsonValue(std::string("\xff"))));
  // 0xc3 opens a two-byte sequence whose second byte is absent; placed in a key, it shows that
  // keys are checked as well as values.
  EXPECT_FALSE(description.pack(JsonValue(utils::json::JsonObject{{std::string("\xc3"), JsonValue(nullptr)}})));
  EXPECT_TRUE(description.pack(JsonValue(std::string("ok"))));
}

}  // namespace
}  // namespace tessaly::binding
