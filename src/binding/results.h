// Result kinds: a native result made into the JavaScript value the caller gets, chosen by its C++ type.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <node_api.h>

#include "binding/error.h"
#include "binding/json_to_js.h"
#include "binding/parent_ref.h"
#include "binding/wrap.h"
#include "utils/json/json_value.h"
#include "utils/result/result.h"

namespace tessaly::binding {

/// An unsigned 16-bit number result (the port of a URL).
struct U16 {
  std::uint16_t value;
};

/// Text made of a few pieces, joined only while it is converted, in a buffer on the stack when short.
struct JoinedText {
  std::array<std::string_view, 4> parts{};
  std::size_t count = 0;
};

/// Text that is a view of stored text, or else text made for the call.
class TextResult {
 public:
  explicit TextResult(std::string_view view) noexcept : view_(view) {}
  explicit TextResult(std::string owned) : owned_(std::move(owned)) {}
  std::string_view text() const noexcept { return owned_ ? std::string_view(*owned_) : view_; }

 private:
  std::optional<std::string> owned_;
  std::string_view view_;
};

/// A plain object whose string members are set in the listed order.
struct StringObject {
  std::vector<std::pair<std::string_view, std::string>> members;
};

Result<napi_value> text_result(napi_env env, std::string_view text);
Result<napi_value> joined_text_result(napi_env env, const JoinedText& text);
Result<napi_value> bool_result(napi_env env, bool value);
Result<napi_value> uint32_result(napi_env env, std::uint32_t value);
Result<napi_value> uint16_result(napi_env env, std::uint16_t value);
Result<napi_value> int64_result(napi_env env, std::int64_t value);
Result<napi_value> double_result(napi_env env, double value);
Result<napi_value> null_result(napi_env env, const char* message);
Result<napi_value> undefined_result(napi_env env);
Result<napi_value> string_object_result(napi_env env, const StringObject& object);
Result<napi_value> new_array(napi_env env, std::size_t length);
Result<void> set_element(napi_env env, napi_value array, std::uint32_t index, napi_value element);

template <class T>
struct ToJs;

template <class T>
Result<napi_value> to_js(napi_env env, T&& value) {
  return ToJs<std::remove_cvref_t<T>>::convert(env, std::forward<T>(value));
}

template <>
struct ToJs<std::string> {
  static Result<napi_value> convert(napi_env env, const std::string& v) { return text_result(env, v); }
};
template <>
struct ToJs<std::string_view> {
  static Result<napi_value> convert(napi_env env, std::string_view v) { return text_result(env, v); }
};
template <>
struct ToJs<TextResult> {
  static Result<napi_value> convert(napi_env env, const TextResult& v) { return text_result(env, v.text()); }
};
template <>
struct ToJs<JoinedText> {
  static Result<napi_value> convert(napi_env env, const JoinedText& v) { return joined_text_result(env, v); }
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

/// A stored value held while it is converted, so that JavaScript run by the conversion (a setter
/// inherited by the new objects) may replace the stored value without freeing the tree being walked;
/// null when absent.
template <>
struct ToJs<std::shared_ptr<const utils::json::JsonValue>> {
  static Result<napi_value> convert(napi_env env, const std::shared_ptr<const utils::json::JsonValue>& v) {
    if (v == nullptr) return null_result(env, "Failed to convert the optional value into a JavaScript value");
    const std::shared_ptr<const utils::json::JsonValue> held = v;
    return json_result(env, *held);
  }
};

/// A JavaScript value the operation made itself.
struct JsValue {
  napi_value value;
};
template <>
struct ToJs<JsValue> {
  static Result<napi_value> convert(napi_env, JsValue v) { return v.value; }
};

/// A native object of a class made from plain values (a Uri, a detector) by value: a new JavaScript
/// instance wrapping it. A value of a class made from a parent is handed over with it (Attached).
template <NativeClass T>
requires std::is_void_v<ParentOf<T>>
struct ToJs<T> {
  static Result<napi_value> convert(napi_env env, T&& native) { return wrap<T>(env, Node<T>{std::move(native)}); }
  static Result<napi_value> convert(napi_env env, const T& native) { return wrap<T>(env, Node<T>{T(native)}); }
};

/// Children made from one parent: each wrapped into an instance of its own and linked to the parent's
/// very instance; null for an absent one.
template <class C>
struct ToJs<Attached<C, std::optional<C>>> {
  static Result<napi_value> convert(napi_env env, Attached<C, std::optional<C>>&& child) {
    if (!child.values) return null_result(env, "Failed to convert the optional value into a JavaScript value");
    TRY(napi_value parent, child.parent.object());
    return wrap<C>(env, Node<C>{*std::move(child.values), child.parent.parent()}, parent);
  }
};

template <class C>
struct ToJs<Attached<C, std::vector<C>>> {
  static Result<napi_value> convert(napi_env env, Attached<C, std::vector<C>>&& children) {
    std::vector<C>& values = children.values;
    TRY(napi_value array, new_array(env, values.size()));
    if (values.empty()) return array;
    TRY(napi_value parent, children.parent.object());
    // Every element is a new instance of the same class: its constructor is read once for the array,
    // and again only if JavaScript run while an element was set (an inherited index setter) has set
    // the module up anew in this environment.
    auto& state = environment();
    std::uint64_t generation = state.constructors_generation;
    TRY(napi_value constructor, detail::constructor_of(env, class_id<C>));
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (state.constructors_generation != generation) {
        generation = state.constructors_generation;
        TRY(napi_value renewed, detail::constructor_of(env, class_id<C>));
        constructor = renewed;
      }
      TRY(napi_value element,
          wrap_with<C>(env, constructor, Node<C>{std::move(values[i]), children.parent.parent()}, parent));
      TRY_VOID(set_element(env, array, static_cast<std::uint32_t>(i), element));
    }
    return array;
  }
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

/// The result of a domain operation that can fail: its value, or its failure as a GenericFailure error.
template <class T>
struct ToJs<utils::result::Result<T, utils::result::Failure>> {
  template <class R>
  static Result<napi_value> convert(napi_env env, R&& result) {
    if (!result) return Error::from(std::move(result).error());
    if constexpr (std::is_void_v<T>) return undefined_result(env);
    else return to_js(env, *std::forward<R>(result));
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
