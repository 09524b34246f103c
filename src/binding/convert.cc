#include "binding/convert.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessaly::binding {

namespace {

std::string_view type_name(napi_valuetype type) noexcept {
  switch (type) {
    case napi_undefined: return "Undefined";
    case napi_null: return "Null";
    case napi_boolean: return "Boolean";
    case napi_number: return "Number";
    case napi_string: return "String";
    case napi_symbol: return "Symbol";
    case napi_object: return "Object";
    case napi_function: return "Function";
    case napi_external: return "External";
    default: return "Unknown";
  }
}

/// Reads a JavaScript string whose type is already known; `what` names it in the failure message.
Result<std::string> read_string(napi_env env, napi_value value) {
  std::size_t length = 0;
  napi_status s = napi_get_value_string_utf8(env, value, nullptr, 0, &length);
  if (s != napi_ok) return Error::from(s, "");
  std::string text(length, '\0');
  s = napi_get_value_string_utf8(env, value, text.data(), length + 1, &length);
  if (s != napi_ok) return Error::from(s, "");
  text.resize(length);
  return text;
}

// Describing a value can meet another value that is converted as a text argument in turn, and so
// described when it is not a string: a function's "name", or what JSON.stringify returned. Such values
// may lead back to each other (a function whose name is the function itself) without any JavaScript
// running in between, so past this many steps a value is described by its type name alone.
constexpr int kMaxNestedDescriptions = 4;

Result<std::string> text_argument_at(napi_env env, napi_value value, int depth);
Result<std::string> describe_at(napi_env env, napi_value value, int depth);

Result<napi_value> named_property(napi_env env, napi_value object, const char* name) {
  napi_value result = nullptr;
  const napi_status s = napi_get_named_property(env, object, name, &result);
  if (s != napi_ok) return Error::from(s, std::string("Failed to read the named property `") + name + "`");
  return result;
}

/// The description of an object: its JSON.stringify text, or the exception stringify threw.
Result<std::string> describe_object(napi_env env, napi_value value, int depth) {
  napi_value global = nullptr;
  napi_status s = napi_get_global(env, &global);
  if (s != napi_ok) return Error::from(s, "Get global object from Env failed");
  TRY(napi_value json, named_property(env, global, "JSON"));
  TRY(napi_value stringify, named_property(env, json, "stringify"));
  napi_value undefined = nullptr;
  s = napi_get_undefined(env, &undefined);
  if (s != napi_ok) return Error::from(s, "Get undefined value failed");
  napi_value text = nullptr;
  s = napi_call_function(env, undefined, stringify, 1, &value, &text);
  if (s == napi_pending_exception) {
    napi_value exception = nullptr;
    if (napi_get_and_clear_last_exception(env, &exception) != napi_ok) {
      napi_fatal_error("tessaly", NAPI_AUTO_LENGTH, "Get and clear last exception failed", NAPI_AUTO_LENGTH);
    }
    std::string reason;
    napi_value coerced = nullptr;
    if (napi_coerce_to_string(env, exception, &coerced) == napi_ok) {
      auto read = read_string(env, coerced);
      if (read) reason = *std::move(read);
    } else {
      // Coercion threw (for example a symbol); that secondary exception is not the caller's concern.
      bool pending = false;
      if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
        napi_value ignored = nullptr;
        napi_get_and_clear_last_exception(env, &ignored);
      }
    }
    return Error(Status::GenericFailure, std::move(reason), exception);
  }
  if (s != napi_ok) return Error::from(s, "Call Function failed");
  TRY(std::string serialised, text_argument_at(env, text, depth + 1));
  return "Object " + serialised;
}

Result<std::string> describe_at(napi_env env, napi_value value, int depth) {
  napi_valuetype type = napi_undefined;
  napi_status s = napi_typeof(env, value, &type);
  if (s != napi_ok) return Error::from(s, "");
  if (depth >= kMaxNestedDescriptions) return std::string(type_name(type));
  switch (type) {
    case napi_boolean:
    case napi_number: {
      napi_value coerced = nullptr;
      s = napi_coerce_to_string(env, value, &coerced);
      if (s != napi_ok) return Error::from(s, "");
      TRY(std::string text, read_string(env, coerced));
      return std::string(type_name(type)) + " " + text + " ";
    }
    case napi_object: return describe_object(env, value, depth);
    case napi_function: {
      TRY(napi_value name, [&]() -> Result<napi_value> {
        napi_value result = nullptr;
        const napi_status st = napi_get_named_property(env, value, "name", &result);
        if (st != napi_ok) return Error::from(st, "Get function name failed");
        return result;
      }());
      TRY(std::string text, text_argument_at(env, name, depth + 1));
      if (text.empty()) text = "anonymous";
      return "function " + text + "(..) ";
    }
    default: return std::string(type_name(type));
  }
}

Result<std::string> text_argument_at(napi_env env, napi_value value, int depth) {
  std::size_t length = 0;
  napi_status s = napi_get_value_string_utf8(env, value, nullptr, 0, &length);
  if (s != napi_ok) {
    TRY(std::string description, describe_at(env, value, depth));
    return Error::from(s, "Failed to convert JavaScript value `" + description + "` into native UTF-8 text");
  }
  std::string text(length, '\0');
  s = napi_get_value_string_utf8(env, value, text.data(), length + 1, &length);
  if (s != napi_ok) {
    return Error::from(s, "Failed to read the JavaScript string value as native UTF-8 text");
  }
  text.resize(length);
  return text;
}

}  // namespace

Result<std::string> describe_value(napi_env env, napi_value value) { return describe_at(env, value, 0); }

Result<void> TextArgument::read(napi_env env, napi_value value) {
  std::size_t length = 0;
  napi_status s = napi_get_value_string_utf8(env, value, nullptr, 0, &length);
  if (s != napi_ok) {
    TRY(std::string description, describe_value(env, value));
    return Error::from(s, "Failed to convert JavaScript value `" + description + "` into native UTF-8 text");
  }
  char* buffer = small_;
  if (length > kSmall) {
    large_.assign(length, '\0');
    buffer = large_.data();
  }
  s = napi_get_value_string_utf8(env, value, buffer, length + 1, &length);
  if (s != napi_ok) {
    return Error::from(s, "Failed to read the JavaScript string value as native UTF-8 text");
  }
  view_ = std::string_view(buffer, length);
  return {};
}

Result<std::uint32_t> uint32_argument(napi_value value, napi_env env) {
  std::uint32_t result = 0;
  const napi_status s = napi_get_value_uint32(env, value, &result);
  if (s != napi_ok) {
    napi_valuetype type = napi_undefined;
    const napi_status t = napi_typeof(env, value, &type);
    if (t != napi_ok) return Error::from(t, "");
    return Error::from(
        s, "Failed to convert napi value " + std::string(type_name(type)) + " into a native unsigned 32-bit number");
  }
  return result;
}

Result<napi_value> text_result(napi_env env, std::string_view text) {
  napi_value result = nullptr;
  const napi_status s = napi_create_string_utf8(env, text.data(), text.size(), &result);
  if (s != napi_ok) return Error::from(s, "Failed to convert native text into a JavaScript string");
  return result;
}

Result<napi_value> joined_text_result(napi_env env, const JoinedText& text) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < text.count; ++i) size += text.parts[i].size();
  char small[256];
  std::string large;
  char* buffer = small;
  if (size > sizeof small) {
    large.resize(size);
    buffer = large.data();
  }
  char* at = buffer;
  for (std::size_t i = 0; i < text.count; ++i) {
    if (!text.parts[i].empty()) std::memcpy(at, text.parts[i].data(), text.parts[i].size());
    at += text.parts[i].size();
  }
  return text_result(env, std::string_view(buffer, size));
}

namespace {

/// The value that a Node-API maker of one argument gives, or the Error carrying its status.
template <class V>
Result<napi_value> made(napi_status (*make)(napi_env, V, napi_value*), napi_env env, V value, const char* message) {
  napi_value result = nullptr;
  const napi_status s = make(env, value, &result);
  if (s != napi_ok) return Error::from(s, message);
  return result;
}

/// The same for a maker without an argument (null, undefined).
Result<napi_value> made(napi_status (*make)(napi_env, napi_value*), napi_env env, const char* message) {
  napi_value result = nullptr;
  const napi_status s = make(env, &result);
  if (s != napi_ok) return Error::from(s, message);
  return result;
}

}  // namespace

Result<napi_value> bool_result(napi_env env, bool value) {
  return made<bool>(&napi_get_boolean, env, value, "Failed to convert native boolean into a JavaScript value");
}

Result<napi_value> uint32_result(napi_env env, std::uint32_t value) {
  return made<std::uint32_t>(&napi_create_uint32, env, value,
                             "Failed to convert native unsigned 32-bit number into a JavaScript value");
}

Result<napi_value> uint16_result(napi_env env, std::uint16_t value) {
  return made<std::uint32_t>(&napi_create_uint32, env, value,
                             "Failed to convert native unsigned 16-bit number into a JavaScript value");
}

Result<napi_value> int64_result(napi_env env, std::int64_t value) {
  return made<std::int64_t>(&napi_create_int64, env, value,
                            "Failed to convert native signed 64-bit integer into a JavaScript value");
}

Result<napi_value> double_result(napi_env env, double value) {
  return made<double>(&napi_create_double, env, value, "Failed to convert native double into a JavaScript value");
}

Result<napi_value> null_result(napi_env env, const char* message) { return made(&napi_get_null, env, message); }

Result<napi_value> undefined_result(napi_env env) {
  return made(&napi_get_undefined, env, "Failed to create napi undefined value");
}

Result<napi_value> new_array(napi_env env, std::size_t length) {
  napi_value array = nullptr;
  const napi_status s = napi_create_array_with_length(env, length, &array);
  if (s != napi_ok) return Error::from(s, "Failed to create napi Array");
  return array;
}

Result<void> set_element(napi_env env, napi_value array, std::uint32_t index, napi_value element) {
  const napi_status s = napi_set_element(env, array, index, element);
  if (s != napi_ok) return Error::from(s, "Failed to set element with index `" + std::to_string(index) + "`");
  return {};
}

namespace {

Result<napi_value> new_object(napi_env env) {
  napi_value object = nullptr;
  const napi_status s = napi_create_object(env, &object);
  if (s != napi_ok) return Error::from(s, "Failed to create napi Object");
  return object;
}

Result<void> set_member(napi_env env, napi_value object, std::string_view key, napi_value value) {
  napi_value name = nullptr;
  napi_status s = napi_create_string_utf8(env, key.data(), key.size(), &name);
  if (s != napi_ok) return Error::from(s, "Failed to create property key with `" + std::string(key) + "`");
  s = napi_set_property(env, object, name, value);
  if (s != napi_ok) return Error::from(s, "Failed to set property with field `" + std::string(key) + "`");
  return {};
}

/// set_member for the members of a JsonValue object: the same [[Set]] with the same key text, in one
/// Node-API call (napi_set_named_property) unless the key holds a NUL byte, which a C string cannot carry.
Result<void> set_json_member(napi_env env, napi_value object, const std::string& key, napi_value value) {
  if (key.find('\0') != std::string::npos) return set_member(env, object, key, value);
  const napi_status s = napi_set_named_property(env, object, key.c_str(), value);
  if (s != napi_ok) return Error::from(s, "Failed to set property with field `" + key + "`");
  return {};
}

}  // namespace

Result<napi_value> string_object_result(napi_env env, const StringObject& object) {
  TRY(napi_value result, new_object(env));
  for (const auto& [key, text] : object.members) {
    TRY(napi_value value, text_result(env, text));
    TRY_VOID(set_member(env, result, key, value));
  }
  return result;
}

namespace {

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
    napi_status s = napi_ok;
    switch (value.storage().index()) {
      case 0: s = napi_get_null(env_, out); return s == napi_ok || fail(s, "Failed to create napi null value");
      case 1:
        s = napi_get_boolean(env_, value.as_bool(), out);
        return s == napi_ok || fail(s, "Failed to convert native boolean into a JavaScript value");
      case 2:
        s = napi_create_int64(env_, value.as_int(), out);
        return s == napi_ok || fail(s, "Failed to convert native signed 64-bit integer into a JavaScript value");
      case 3:
        s = napi_create_double(env_, value.as_double(), out);
        return s == napi_ok || fail(s, "Failed to convert native double into a JavaScript value");
      case 4: {
        const std::string& text = value.as_string();
        // ASCII text is the same string read as Latin-1, which the engine copies without decoding.
        s = is_ascii(text) ? napi_create_string_latin1(env_, text.data(), text.size(), out)
                           : napi_create_string_utf8(env_, text.data(), text.size(), out);
        return s == napi_ok || fail(s, "Failed to convert native text into a JavaScript string");
      }
      case 5:
        s = napi_create_array_with_length(env_, value.as_array().size(), out);
        return s == napi_ok || fail(s, "Failed to create napi Array");
      default: s = napi_create_object(env_, out); return s == napi_ok || fail(s, "Failed to create napi Object");
    }
  }

  using KeyMaker = napi_status (*)(napi_env, const char*, std::size_t, napi_value*);

  /// node_api_create_property_key_utf8 where the host has it (an internalised key string), else null.
  static KeyMaker key_maker() noexcept {
    static const KeyMaker maker =
        reinterpret_cast<KeyMaker>(::dlsym(RTLD_DEFAULT, "node_api_create_property_key_utf8"));
    return maker;
  }

  /// [[Set]] of one member. Where the host makes internalised key strings, each distinct key is made
  /// once per conversion and set with napi_set_property; otherwise napi_set_named_property, which
  /// internalises the key itself (keys holding NUL, which no C string carries, use the key string).
  bool set_member(napi_value object, const std::string& key, napi_value value) {
    if (key == "__proto__") return define_proto_member(object, value);
    const KeyMaker maker = key_maker();
    if (maker == nullptr) {
      auto set = set_json_member(env_, object, key, value);
      if (set) return true;
      error_ = std::move(set).error();
      return false;
    }
    napi_value name = nullptr;
    for (const auto& [text, made] : keys_) {
      if (text == key) {
        name = made;
        break;
      }
    }
    napi_status s = napi_ok;
    if (name == nullptr) {
      s = maker(env_, key.data(), key.size(), &name);
      if (s != napi_ok) return fail(s, "Failed to create property key with `" + key + "`");
      if (keys_.size() < kCachedKeys) keys_.emplace_back(key, name);
    }
    s = napi_set_property(env_, object, name, value);
    if (s != napi_ok) return fail(s, "Failed to set property with field `" + key + "`");
    return true;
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

  static constexpr std::size_t kCachedKeys = 32;
  std::vector<std::pair<std::string_view, napi_value>> keys_;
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

void throw_error(napi_env env, Error error) {
  if (error.status == Status::PendingException) return;
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok) {
    napi_fatal_error("tessaly", NAPI_AUTO_LENGTH, "Check exception status failed", NAPI_AUTO_LENGTH);
  }
  if (pending) {
    napi_value exception = nullptr;
    if (napi_get_and_clear_last_exception(env, &exception) != napi_ok) {
      napi_fatal_error("tessaly", NAPI_AUTO_LENGTH, "Get and clear last exception failed", NAPI_AUTO_LENGTH);
    }
    napi_throw(env, exception);
    return;
  }
  if (error.caught != nullptr) {
    bool is_error = false;
    if (napi_is_error(env, error.caught, &is_error) == napi_ok && is_error) {
      napi_throw(env, error.caught);
      return;
    }
  }
  const std::string_view code = status_name(error.status);
  napi_value code_value = nullptr;
  napi_value message_value = nullptr;
  napi_value js_error = nullptr;
  if (napi_create_string_utf8(env, code.data(), code.size(), &code_value) == napi_ok &&
      napi_create_string_utf8(env, error.reason.data(), error.reason.size(), &message_value) == napi_ok &&
      napi_create_error(env, code_value, message_value, &js_error) == napi_ok) {
    napi_throw(env, js_error);
    return;
  }
  // Building the error object failed (the engine is out of memory); fall back to the simplest throw.
  const std::string code_text(code);
  napi_throw_error(env, code_text.c_str(), error.reason.c_str());
}

}  // namespace tessaly::binding
