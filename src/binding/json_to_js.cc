#include "binding/json_to_js.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace tessaly::binding {

namespace {

/// set_member for the members of a JsonValue object: the same [[Set]] with the same key text, in one
/// Node-API call (napi_set_named_property) unless the key holds a NUL byte, which a C string cannot carry.
Result<void> set_json_member(napi_env env, napi_value object, const std::string& key, napi_value value) {
  if (key.find('\0') != std::string::npos) return set_member(env, object, key, value);
  const napi_status s = napi_set_named_property(env, object, key.c_str(), value);
  if (s != napi_ok) return Error::from(s, "Failed to set property with field `" + key + "`");
  return {};
}

bool is_ascii(std::string_view text) noexcept {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

/// The JsonValue rule, with the status of every Node-API call checked at once and an Error made only
/// for the call that failed. The tree is walked with an explicit stack, so the depth of a value never
/// decides how much of the C stack the conversion takes.
class JsonConverter {
 public:
  explicit JsonConverter(napi_env env) : env_(env) {}

  bool convert(const utils::json::JsonValue& root, napi_value* result) {
    using namespace utils::json;
    struct Frame {
      const JsonValue* container;
      napi_value object;
      std::size_t index;                  // next element of an array
      JsonObject::const_iterator member;  // current member of an object
    };
    std::vector<Frame> stack;
    const JsonValue* next = &root;
    napi_value value = nullptr;
    for (;;) {
      if (next != nullptr) {
        // A member's value is converted before its key is made and set, containers before their parent.
        if (!make(*next, &value)) return false;
        if (next->is_array() && !next->as_array().empty()) {
          stack.push_back({next, value, 0, {}});
          next = &next->as_array().front();
          continue;
        }
        if (next->is_object() && !next->as_object().empty()) {
          const auto first = next->as_object().begin();
          stack.push_back({next, value, 0, first});
          next = &first->second;
          continue;
        }
        next = nullptr;
      }
      if (stack.empty()) {
        *result = value;
        return true;
      }
      Frame& parent = stack.back();
      if (parent.container->is_array()) {
        const JsonArray& elements = parent.container->as_array();
        const napi_status s = napi_set_element(env_, parent.object, static_cast<std::uint32_t>(parent.index), value);
        if (s != napi_ok) return fail(s, "Failed to set element with index `" + std::to_string(parent.index) + "`");
        if (++parent.index < elements.size()) {
          next = &elements[parent.index];
          continue;
        }
      } else {
        if (!set_member(parent.object, parent.member->first, value)) return false;
        if (++parent.member != parent.container->as_object().end()) {
          next = &parent.member->second;
          continue;
        }
      }
      value = parent.object;
      stack.pop_back();
    }
  }

  Error&& error() && { return std::move(error_); }

 private:
  /// A scalar converted, or an empty array or object made for a container.
  bool make(const utils::json::JsonValue& value, napi_value* out) {
    using namespace utils::json;
    return std::visit(
        [this, out](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          napi_status s = napi_ok;
          if constexpr (std::is_same_v<V, std::nullptr_t>) {
            s = napi_get_null(env_, out);
            return s == napi_ok || fail(s, "Failed to create napi null value");
          } else if constexpr (std::is_same_v<V, bool>) {
            s = napi_get_boolean(env_, v, out);
            return s == napi_ok || fail(s, "Failed to convert native boolean into a JavaScript value");
          } else if constexpr (std::is_same_v<V, std::int64_t>) {
            s = napi_create_int64(env_, v, out);
            return s == napi_ok || fail(s, "Failed to convert native signed 64-bit integer into a JavaScript value");
          } else if constexpr (std::is_same_v<V, double>) {
            s = napi_create_double(env_, v, out);
            return s == napi_ok || fail(s, "Failed to convert native double into a JavaScript value");
          } else if constexpr (std::is_same_v<V, std::string>) {
            // ASCII text is the same string read as Latin-1, which the engine copies without decoding.
            s = is_ascii(v) ? napi_create_string_latin1(env_, v.data(), v.size(), out)
                            : napi_create_string_utf8(env_, v.data(), v.size(), out);
            return s == napi_ok || fail(s, "Failed to convert native text into a JavaScript string");
          } else if constexpr (std::is_same_v<V, JsonArray>) {
            s = napi_create_array_with_length(env_, v.size(), out);
            return s == napi_ok || fail(s, "Failed to create napi Array");
          } else {
            static_assert(std::is_same_v<V, JsonObject>, "every kind of JsonValue is converted");
            s = napi_create_object(env_, out);
            return s == napi_ok || fail(s, "Failed to create napi Object");
          }
        },
        value.storage());
  }

  /// [[Set]] of one member. Built for Node-API 10, where the host makes internalised key strings, each
  /// distinct key is made once per conversion and set with napi_set_property; otherwise
  /// napi_set_named_property, which internalises the key itself (keys holding NUL, which no C string
  /// carries, use the key string).
  bool set_member(napi_value object, const std::string& key, napi_value value) {
    if (key == "__proto__") return define_proto_member(object, value);
#if NAPI_VERSION < 10
    auto set = set_json_member(env_, object, key, value);
    if (set) return true;
    error_ = std::move(set).error();
    return false;
#else
    napi_value name = nullptr;
    for (const auto& [text, made] : keys_) {
      if (text == key) {
        name = made;
        break;
      }
    }
    napi_status s = napi_ok;
    if (name == nullptr) {
      s = node_api_create_property_key_utf8(env_, key.data(), key.size(), &name);
      if (s != napi_ok) return fail(s, "Failed to create property key with `" + key + "`");
      if (keys_.size() < kCachedKeys) keys_.emplace_back(key, name);
    }
    s = napi_set_property(env_, object, name, value);
    if (s != napi_ok) return fail(s, "Failed to set property with field `" + key + "`");
    return true;
#endif
  }

  /// A member named "__proto__" becomes an own data property, as JSON.parse makes it: [[Set]] of that
  /// name would replace the object's prototype instead and lose the member.
  bool define_proto_member(napi_value object, napi_value value) {
    napi_property_descriptor descriptor{};
    descriptor.utf8name = "__proto__";
    descriptor.value = value;
    descriptor.attributes = static_cast<napi_property_attributes>(napi_writable | napi_enumerable | napi_configurable);
    const napi_status s = napi_define_properties(env_, object, 1, &descriptor);
    return s == napi_ok || fail(s, "Failed to set property with field `__proto__`");
  }

#if NAPI_VERSION >= 10
  static constexpr std::size_t kCachedKeys = 32;
  std::vector<std::pair<std::string_view, napi_value>> keys_;
#endif
  bool fail(napi_status s, std::string message) {
    error_ = Error::from(s, std::move(message));
    return false;
  }

  napi_env env_;
  Error error_;
};

}  // namespace

Result<napi_value> json_result(napi_env env, const utils::json::JsonValue& value) {
  JsonConverter converter(env);
  napi_value result = nullptr;
  if (!converter.convert(value, &result)) return std::move(converter).error();
  return result;
}

}  // namespace tessaly::binding
