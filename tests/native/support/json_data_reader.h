// A small strict JSON reader for test data files: RFC 8259 text into a JsonValue. A \u escape that is a
// lone surrogate becomes U+FFFD, as a UTF-8 consumer of the data must treat it. Test-only.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "utils/json/json_value.h"

namespace tessaly::test {

// Parses a whole text in one left-to-right pass, by recursive descent. The static read makes a
// reader, value looks at the next character and hands over to the parser for that kind, and
// objects and arrays call value again for what they hold. All of them share the position pos_,
// which moves past what was consumed and never goes beyond the end of the text. A parser that
// fails returns an empty optional and read then gives nothing, so no partial value comes out.
class JsonDataReader {
 public:
  /// The value of `text`, or nullopt when it is not one JSON value (surrounding whitespace allowed).
  static std::optional<utils::json::JsonValue> read(std::string_view text) {
    JsonDataReader reader(text);
    auto value = reader.value(0);
    reader.skip_space();
    // Anything left over refuses the text, so "1 2" is not read as 1.
    if (!value || reader.pos_ != text.size()) return std::nullopt;
    return value;
  }

  /// The value in the file at `path`, or nullopt when it cannot be read or is not JSON.
  static std::optional<utils::json::JsonValue> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return read(bytes.str());
  }

 private:
  explicit JsonDataReader(std::string_view text) : s_(text) {}

  void skip_space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }

  bool eat(char c) {
    skip_space();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // A cut-off word does not match, because substr stops at the end of the text, and a mismatch
  // leaves pos_ alone for the next attempt. What follows the word is left to the caller: nullx
  // leaves the x, which no caller accepts.
  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Test data nests a few levels at most; the depth cap keeps hostile files from exhausting the stack.
  std::optional<utils::json::JsonValue> value(int depth) {
    // The outermost value has depth 0, so an array at depth 64 can still be empty, but an item in
    // it would be at 65 and is refused.
    if (depth > 64) return std::nullopt;
    skip_space();
    if (pos_ >= s_.size()) return std::nullopt;
    const char c = s_[pos_];
    if (c == '{') return object(depth);
    if (c == '[') return array(depth);
    if (c == '"') {
      auto text = string();
      if (!text) return std::nullopt;
      return utils::json::JsonValue(std::move(*text));
    }
    if (literal("null")) return utils::json::JsonValue(nullptr);
    if (literal("true")) return utils::json::JsonValue(true);
    if (literal("false")) return utils::json::JsonValue(false);
    return number();
  }

  std::optional<utils::json::JsonValue> object(int depth) {
    ++pos_;
    utils::json::JsonObject members;
    if (eat('}')) return utils::json::JsonValue(std::move(members));
    do {
      skip_space();
      if (pos_ >= s_.size() || s_[pos_] != '"') return std::nullopt;
      auto key = string();
      if (!key || !eat(':')) return std::nullopt;
      auto member = value(depth + 1);
      if (!member) return std::nullopt;
      // A repeated key keeps its last value.
      members.insert_or_assign(std::move(*key), std::move(*member));
    } while (eat(','));
    if (!eat('}')) return std::nullopt;
    return utils::json::JsonValue(std::move(members));
  }

  std::optional<utils::json::JsonValue> array(int depth) {
    ++pos_;
    utils::json::JsonArray items;
    if (eat(']')) return utils::json::JsonValue(std::move(items));
    do {
      // After a trailing comma, value meets the closing bracket, finds no number there and fails,
      // so [1,] is refused.
      auto item = value(depth + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    } while (eat(','));
    if (!eat(']')) return std::nullopt;
    return utils::json::JsonValue(std::move(items));
  }

  // A dot or an exponent makes the result a double: 12 is an integer, while 12.0 and 1e3 are
  // doubles.
  std::optional<utils::json::JsonValue> number() {
    const std::size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    bool fraction = false;
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c >= '0' && c <= '9') {
        ++pos_;
      } else if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
        fraction = true;
        ++pos_;
      } else {
        break;
      }
    }
    const std::string text(s_.substr(start, pos_ - start));
    if (text.empty() || text == "-") return std::nullopt;
    // Both stoll and stod throw when the number is out of range, so 9223372036854775808 is refused
    // and not turned into a double.
    try {
      if (!fraction) return utils::json::JsonValue(static_cast<std::int64_t>(std::stoll(text)));
      return utils::json::JsonValue(std::stod(text));
    } catch (...) {
      return std::nullopt;
    }
  }

  // The leading byte tells the length and the bytes after it carry six bits each: 0x20AC becomes
  // E2 82 AC. The caller replaces lone surrogates beforehand, since UTF-8 has no form for them.
  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Takes exactly four digits, so 00e9 gives 0xE9. On a bad digit pos_ has already moved, which is
  // why the surrogate branch in string saves it.
  std::optional<std::uint32_t> hex4() {
    if (pos_ + 4 > s_.size()) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return v;
  }

  std::optional<std::string> string() {
    ++pos_;
    std::string out;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') return out;
      // Without the cast, bytes of UTF-8 text from 0x80 up would be negative where char is signed,
      // and be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return std::nullopt;
      const char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto unit = hex4();
          if (!unit) return std::nullopt;
          std::uint32_t cp = *unit;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate makes a code point only together with a following \u low surrogate.
            if (s_.substr(pos_, 2) == "\\u") {
              const std::size_t save = pos_;
              pos_ += 2;
              auto low = hex4();
              if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                // Each half gives ten bits: D83D and DE00 make 0x10000 + 0xF400 + 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
              } else {
                pos_ = save;
                cp = 0xFFFD;
              }
            } else {
              cp = 0xFFFD;
            }
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
          }
          append_utf8(out, cp);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // This is a view and not a copy, so the text must outlive the reader, as it does inside read.
  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace tessaly::test
