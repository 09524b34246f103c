#include "binding/json_to_js.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "binding/environment.h"
#include "binding/json_description.h"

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

/// The value made by Node-API calls from the tree, one value and one member at a time.
Result<napi_value> convert_directly(napi_env env, const utils::json::JsonValue& value) {
  JsonConverter converter(env);
  napi_value result = nullptr;
  if (!converter.convert(value, &result)) return std::move(converter).error();
  return result;
}

/// A typed array of `type` with room for `count` elements: the kept one when it is large enough, else a
/// new one, kept when it is not too large.
Result<napi_value> typed_array(napi_env env, KeptArray& kept, napi_typedarray_type type, std::size_t element_size,
                               std::size_t count, void** data) {
  napi_value array = nullptr;
  napi_status s = napi_ok;
  if (kept.array != nullptr && count <= kept.capacity) {
    s = napi_get_reference_value(env, kept.array, &array);
    if (s != napi_ok) return Error::from(s, "Failed to get reference value");
    *data = kept.data;
    return array;
  }
  const std::size_t capacity = std::max({count, kept.capacity * 2, std::size_t{256}});
  napi_value buffer = nullptr;
  s = napi_create_arraybuffer(env, capacity * element_size, data, &buffer);
  if (s != napi_ok) return Error::from(s, "Failed to create napi ArrayBuffer");
  s = napi_create_typedarray(env, type, capacity, buffer, 0, &array);
  if (s != napi_ok) return Error::from(s, "Failed to create napi TypedArray");
  if (capacity <= kKeptElements) {
    napi_ref reference = nullptr;
    if (napi_create_reference(env, array, 1, &reference) == napi_ok) {
      if (kept.array != nullptr) napi_delete_reference(env, kept.array);
      kept = {reference, *data, capacity};
    }
  }
  return array;
}

/// The packed conversion of a value the packer has described.
Result<napi_value> build_packed(napi_env env, Environment& state, napi_value builder) {
  JsonDescription& packer = state.description;
  void* ops_data = nullptr;
  TRY(napi_value ops,
      typed_array(env, state.description_ops, napi_uint32_array, sizeof(std::uint32_t), packer.op_count(), &ops_data));
  packer.copy_ops(static_cast<std::uint32_t*>(ops_data));
  void* numbers_data = nullptr;
  TRY(napi_value numbers, typed_array(env, state.description_numbers, napi_float64_array, sizeof(double),
                                      packer.numbers().size(), &numbers_data));
  if (!packer.numbers().empty()) {
    std::memcpy(numbers_data, packer.numbers().data(), packer.numbers().size() * sizeof(double));
  }
  std::vector<napi_value>& args = state.builder_arguments;
  args.assign({ops, numbers});
  napi_status s = napi_ok;
  for (std::size_t i = 0; i < packer.text_count(); ++i) {
    bool ascii = true;
    const std::string_view text = packer.text(i, &ascii);
    napi_value string = nullptr;
    s = ascii ? napi_create_string_latin1(env, text.data(), text.size(), &string)
              : napi_create_string_utf8(env, text.data(), text.size(), &string);
    if (s != napi_ok) return Error::from(s, "Failed to convert native text into a JavaScript string");
    args.push_back(string);
  }
  napi_value receiver = nullptr;
  s = napi_get_undefined(env, &receiver);
  if (s != napi_ok) return Error::from(s, "Get undefined value failed");
  napi_value result = nullptr;
  s = napi_call_function(env, receiver, builder, args.size(), args.data(), &result);
  if (s != napi_ok) return Error::from(s, "Failed to make the JavaScript value of a JSON value");
  napi_valuetype type = napi_undefined;
  s = napi_typeof(env, result, &type);
  if (s != napi_ok) return Error::from(s, "Failed to make the JavaScript value of a JSON value");
  if (type == napi_undefined) return Error::from(napi_invalid_arg, "Failed to set property with field `__proto__`");
  return result;
}

}  // namespace

Result<napi_value> json_result(napi_env env, const utils::json::JsonValue& value) {
  Environment& state = environment();
  if (state.build_json_value == nullptr || state.building_json) return convert_directly(env, value);
  JsonDescription& description = state.description;
  if (!description.pack(value)) {
    description.trim();
    return convert_directly(env, value);
  }
  napi_value builder = nullptr;
  const napi_status s = napi_get_reference_value(env, state.build_json_value, &builder);
  if (s != napi_ok) return Error::from(s, "Failed to get reference value");
  state.building_json = true;
  auto result = build_packed(env, state, builder);
  state.building_json = false;
  if (result) description.keys_made();
  else description.forget_keys();
  description.trim();
  return result;
}

}  // namespace tessaly::binding
