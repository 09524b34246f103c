// Round-trip fuzzer for the JSON5 reader: a text that parses must serialise with write_json to JSON
// text that parses back to the same value, and serialising that value again must give the same text.
// A text that does not parse must report a position inside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "utils/json/json_writer.h"
#include "utils/json5/reader.h"

namespace json = tessaly::utils::json;
namespace json5 = tessaly::utils::json5;

namespace {

[[noreturn]] void fail(const char* what, std::string_view text, std::string_view written = {}) {
  std::fprintf(stderr, "json5_reader: %s (input of %zu bytes)\n", what, text.size());
  if (!written.empty()) std::fprintf(stderr, "written: %.*s\n", static_cast<int>(written.size()), written.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  json::JsonValue value;
  json5::ParseError error;
  if (!json5::parse(text, value, &error)) {
    if (error.offset > text.size()) fail("error offset beyond the text", text);
    if (error.line == 0 || error.column == 0) fail("error without a line and column", text);
    if (error.message.empty()) fail("error without a message", text);
    if (json5::parse(text).has_value()) fail("the two parse overloads disagree", text);
    return 0;
  }

  const std::string written = json::write_json(value);
  json::JsonValue again;
  json5::ParseError again_error;
  if (!json5::parse(written, again, &again_error)) fail("written JSON does not parse", text, written);
  if (!(again == value)) fail("written JSON parses to another value", text, written);
  // Equality of doubles cannot tell 0.0 from -0.0, the written text can.
  if (json::write_json(again) != written) fail("writing is not stable", text, written);
  return 0;
}
