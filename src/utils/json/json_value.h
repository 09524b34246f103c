// JsonValue: the JSON value tree shared by the JSON5 reader, the build profiles and the element files.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tessaly::utils::json {

class JsonValue;

/// Elements in document order.
using JsonArray = std::vector<JsonValue>;
/// Members keyed by their UTF-8 text; std::string compares bytes as unsigned, so iteration is in
/// ascending byte order of the keys whatever the order of the source text.
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

/// null | boolean | signed 64-bit integer | finite double | string | array | object.
class JsonValue {
 public:
  using Storage = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, JsonArray, JsonObject>;

  JsonValue() noexcept : value_(nullptr) {}
  JsonValue(std::nullptr_t) noexcept : value_(nullptr) {}
  JsonValue(bool b) noexcept : value_(b) {}
  JsonValue(std::int64_t i) noexcept : value_(i) {}
  JsonValue(int i) noexcept : value_(static_cast<std::int64_t>(i)) {}
  JsonValue(double d) noexcept : value_(d) {}
  JsonValue(std::string s) noexcept : value_(std::move(s)) {}
  JsonValue(const char* s) : value_(std::string(s)) {}
  JsonValue(JsonArray a) noexcept : value_(std::move(a)) {}
  JsonValue(JsonObject o) noexcept : value_(std::move(o)) {}

  JsonValue(const JsonValue&) = default;
  JsonValue(JsonValue&&) noexcept = default;
  JsonValue& operator=(const JsonValue&) = default;
  JsonValue& operator=(JsonValue&&) noexcept = default;
  /// Tears nested arrays and objects down with an explicit work list, so a tree of any depth (built
  /// by code, not only by the reader) is destroyed without deep recursion.
  ~JsonValue() {
    if (holds_nonempty_container()) release_nested();
  }

  bool is_null() const noexcept { return std::holds_alternative<std::nullptr_t>(value_); }
  bool is_bool() const noexcept { return std::holds_alternative<bool>(value_); }
  bool is_int() const noexcept { return std::holds_alternative<std::int64_t>(value_); }
  bool is_double() const noexcept { return std::holds_alternative<double>(value_); }
  bool is_string() const noexcept { return std::holds_alternative<std::string>(value_); }
  bool is_array() const noexcept { return std::holds_alternative<JsonArray>(value_); }
  bool is_object() const noexcept { return std::holds_alternative<JsonObject>(value_); }

  bool as_bool() const { return std::get<bool>(value_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(value_); }
  double as_double() const { return std::get<double>(value_); }
  const std::string& as_string() const { return std::get<std::string>(value_); }
  const JsonArray& as_array() const { return std::get<JsonArray>(value_); }
  JsonArray& as_array() { return std::get<JsonArray>(value_); }
  const JsonObject& as_object() const { return std::get<JsonObject>(value_); }
  JsonObject& as_object() { return std::get<JsonObject>(value_); }

  /// The member `key` of an object, or nullptr when this is not an object or has no such member.
  const JsonValue* find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const auto& object = as_object();
    auto it = object.find(key);
    return it == object.end() ? nullptr : &it->second;
  }

  /// About how many bytes of native memory the tree below this value takes (nodes, texts, containers),
  /// counted without recursion.
  std::size_t heap_bytes() const;

  const Storage& storage() const noexcept { return value_; }
  Storage& storage() noexcept { return value_; }

  friend bool operator==(const JsonValue&, const JsonValue&) = default;

 private:
  bool holds_nonempty_container() const noexcept {
    if (const auto* a = std::get_if<JsonArray>(&value_)) return !a->empty();
    if (const auto* o = std::get_if<JsonObject>(&value_)) return !o->empty();
    return false;
  }
  /// Moves every nested non-empty container out into a work list and destroys them one by one.
  void release_nested() noexcept;

  Storage value_;
};

}  // namespace tessaly::utils::json
