// Conversions at the boundary: JavaScript arguments to native values, native results to JavaScript
// values, the JsonValue rule, and throwing an Error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <node_api.h>

#include "binding/error.h"
#include "binding/parent_ref.h"
#include "binding/wrap.h"
#include "utils/json/json_value.h"

namespace tessaly::binding {

// ---- Arguments -------------------------------------------------------------------------------

/// A JavaScript string as UTF-8 text; nothing else is coerced.
Result<std::string> text_argument(napi_env env, napi_value value);
/// A JavaScript number as ToUint32 would convert it.
Result<std::uint32_t> uint32_argument(napi_value value, napi_env env);
/// The description of a JavaScript value used in the text-argument message.
Result<std::string> describe_value(napi_env env, napi_value value);

// ---- Results -----------------------------------------------------------------------------------

/// An unsigned 16-bit number result (the port of a URL).
struct U16 {
  std::uint16_t value;
};

/// A plain object whose string members are set in the listed order.
struct StringObject {
  std::vector<std::pair<std::string_view, std::string>> members;
};

Result<napi_value> text_result(napi_env env, std::string_view text);
Result<napi_value> bool_result(napi_env env, bool value);
Result<napi_value> uint32_result(napi_env env, std::uint32_t value);
Result<napi_value> uint16_result(napi_env env, std::uint16_t value);
Result<napi_value> int64_result(napi_env env, std::int64_t value);
Result<napi_value> double_result(napi_env env, double value);
Result<napi_value> null_result(napi_env env, const char* message);
Result<napi_value> undefined_result(napi_env env);
Result<napi_value> string_object_result(napi_env env, const StringObject& object);
Result<napi_value> json_result(napi_env env, const utils::json::JsonValue& value);
Result<napi_value> new_array(napi_env env, std::size_t length);
Result<void> set_element(napi_env env, napi_value array, std::uint32_t index, napi_value element);

/// Throws `error` by the boundary rule: a pending JavaScript exception always wins.
void throw_error(napi_env env, Error error);

template <class T>
struct ToJs;

template <class T>
Result<napi_value> to_js(napi_env env, T&& value) {
  return ToJs<std::remove_cvref_t<T>>::convert(env, std::forward<T>(value));
}

template <class T>
concept NativeClass = requires {
  { T::kJsName } -> std::convertible_to<std::string_view>;
  { T::kTypeName } -> std::convertible_to<std::string_view>;
};

template <>
struct ToJs<std::string> {
  static Result<napi_value> convert(napi_env env, const std::string& v) { return text_result(env, v); }
};
template <>
struct ToJs<std::string_view> {
  static Result<napi_value> convert(napi_env env, std::string_view v) { return text_result(env, v); }
};
template <>
struct ToJs<bool> {
  static Result<napi_value> convert(napi_env env, bool v) { return bool_result(env, v); }
};
template <>
struct ToJs<std::uint32_t> {
  static Result<napi_value> convert(napi_env env, std::uint32_t v) { return uint32_result(env, v); }
};
template <>
struct ToJs<U16> {
  static Result<napi_value> convert(napi_env env, U16 v) { return uint16_result(env, v.value); }
};
template <>
struct ToJs<std::int64_t> {
  static Result<napi_value> convert(napi_env env, std::int64_t v) { return int64_result(env, v); }
};
template <>
struct ToJs<double> {
  static Result<napi_value> convert(napi_env env, double v) { return double_result(env, v); }
};
template <>
struct ToJs<StringObject> {
  static Result<napi_value> convert(napi_env env, const StringObject& v) { return string_object_result(env, v); }
};
template <>
struct ToJs<utils::json::JsonValue> {
  static Result<napi_value> convert(napi_env env, const utils::json::JsonValue& v) { return json_result(env, v); }
};

/// A stored value that may be absent: null when it is.
template <>
struct ToJs<const utils::json::JsonValue*> {
  static Result<napi_value> convert(napi_env env, const utils::json::JsonValue* v) {
    if (v == nullptr) return null_result(env, "Failed to convert the optional value into a JavaScript value");
    return json_result(env, *v);
  }
};

/// A parent getter: the very object the ParentRef was taken from.
template <class C>
struct ToJs<ParentRef<C>> {
  static Result<napi_value> convert(napi_env, const ParentRef<C>& ref) { return ref.raw().object(); }
};

/// A native object by value: a new JavaScript instance wrapping it.
template <NativeClass C>
struct ToJs<C> {
  static Result<napi_value> convert(napi_env env, C&& native) { return wrap<C>(env, std::move(native)); }
  static Result<napi_value> convert(napi_env env, const C& native) { return wrap<C>(env, C(native)); }
};

template <class T>
struct ToJs<std::optional<T>> {
  template <class O>
  static Result<napi_value> convert(napi_env env, O&& value) {
    if (!value.has_value()) return null_result(env, "Failed to convert the optional value into a JavaScript value");
    return to_js(env, *std::forward<O>(value));
  }
};

template <class T>
struct ToJs<std::vector<T>> {
  template <class V>
  static Result<napi_value> convert(napi_env env, V&& values) {
    TRY(napi_value array, new_array(env, values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
      Result<napi_value> element = [&] {
        if constexpr (std::is_rvalue_reference_v<V&&>) return to_js(env, std::move(values[i]));
        else return to_js(env, values[i]);
      }();
      if (!element) return std::move(element).error();
      TRY_VOID(set_element(env, array, static_cast<std::uint32_t>(i), *element));
    }
    return array;
  }
};

template <class T>
struct ToJs<Result<T>> {
  template <class R>
  static Result<napi_value> convert(napi_env env, R&& result) {
    if (!result) return std::move(result).error();
    if constexpr (std::is_void_v<T>) return undefined_result(env);
    else return to_js(env, *std::forward<R>(result));
  }
};

}  // namespace tessaly::binding
