/*
 * Turns a value tree into text in one left-to-right pass, appending to a single output string. The
 * loop in write_json alternates two steps: write_or_open emits a value or opens a container and
 * hands back its first child, and the inner loop then finds the next sibling or closes what is
 * finished. The stack of frames is the only link between the steps, and its pointers and iterators
 * refer into the caller's tree, which must stay unchanged until the text is returned.
 */
#include "utils/json/json_writer.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <vector>

#include "utils/text/utf8.h"

namespace tessaly::utils::json {
namespace {

// Copies unescaped stretches in one append each: for a, line feed, b the loop appends "a", then
// the two-character escape, and the final append adds "b".
void write_string(std::string& out, std::string_view raw) {
  std::string repaired;
  std::string_view s = raw;
  if (!text::is_valid_utf8(raw)) {
    repaired = text::to_valid_utf8(raw);
    // `s` views `repaired` from here on, so that string is declared outside the block to outlive
    // the loop.
    s = repaired;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Bytes from 0x80 up also pass here, so multi-byte sequences are copied whole.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(s.substr(run));
  out.push_back('"');
}

void write_double(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
  const std::string_view digits(buffer, ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0);
  out.append(digits);
  // 5.0 comes out of to_chars as "5" and becomes "5.0", while "1e+22" already reads as a double
  // and is left alone.
  if (digits.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

void write_int(std::string& out, std::int64_t i) {
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, i);
  if (ec == std::errc()) out.append(buffer, end);
}

// One open container on the writer's stack: where its iteration stands.
struct Frame {
  // Exactly one of `array` and `object` is set, and that choice also selects the closing bracket.
  const JsonArray* array = nullptr;
  JsonArray::const_iterator next_element;
  const JsonObject* object = nullptr;
  JsonObject::const_iterator next_member;
};

// Writes a scalar or an empty container whole. A non-empty container is opened: its first child is
// returned, and the rest are left on the stack.
const JsonValue* write_or_open(const JsonValue& value, std::string& out, std::vector<Frame>& stack) {
  const auto& storage = value.storage();
  // The case numbers are positions in JsonValue::Storage, so reordering its alternatives means
  // renumbering these cases.
  switch (storage.index()) {
    case 0: out += "null"; return nullptr;
    case 1: out += std::get<bool>(storage) ? "true" : "false"; return nullptr;
    case 2: write_int(out, std::get<std::int64_t>(storage)); return nullptr;
    case 3: write_double(out, std::get<double>(storage)); return nullptr;
    case 4: write_string(out, std::get<std::string>(storage)); return nullptr;
    case 5: {
      const auto& array = std::get<JsonArray>(storage);
      out.push_back('[');
      if (array.empty()) {
        out.push_back(']');
        return nullptr;
      }
      stack.push_back(Frame{&array, std::next(array.begin()), nullptr, {}});
      return &array.front();
    }
    default: {
      const auto& object = std::get<JsonObject>(storage);
      out.push_back('{');
      if (object.empty()) {
        out.push_back('}');
        return nullptr;
      }
      write_string(out, object.begin()->first);
      out.push_back(':');
      stack.push_back(Frame{nullptr, {}, &object, std::next(object.begin())});
      return &object.begin()->second;
    }
  }
}

}  // namespace

std::string write_json(const JsonValue& value) {
  std::string out;
  std::vector<Frame> stack;
  const JsonValue* current = &value;
  for (;;) {
    // Write `current`; a non-empty container is opened and its first child becomes `current`.
    current = write_or_open(*current, out, stack);
    if (current != nullptr) continue;
    // The value is complete: move on to the next sibling, closing finished containers.
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.array != nullptr && top.next_element != top.array->end()) {
        out.push_back(',');
        // The iterator advances before the child is written, because opening that child may grow
        // the stack and invalidate `top`.
        current = &*top.next_element++;
        break;
      }
      if (top.object != nullptr && top.next_member != top.object->end()) {
        out.push_back(',');
        write_string(out, top.next_member->first);
        out.push_back(':');
        current = &(top.next_member++)->second;
        break;
      }
      out.push_back(top.array != nullptr ? ']' : '}');
      stack.pop_back();
    }
    // Still null only once the stack has emptied, which means the outermost value is complete.
    if (current == nullptr) return out;
  }
}

}  // namespace tessaly::utils::json
