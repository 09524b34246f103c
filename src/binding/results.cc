/*
 * Makes JavaScript strings, numbers, booleans, arrays and plain objects from native values through
 * Node-API, and turns a status other than napi_ok into an Error that carries it with a message
 * naming the conversion. The ToJs converters in the header choose among these functions by C++
 * type. Joined text is gathered in one buffer and then goes through text_result, which also makes
 * the member values of string objects. Nothing is kept between calls, and the returned handles
 * live only as long as the caller's handle scope.
 */
#include "binding/results.h"

#include <cstring>
#include <string>

namespace tessaly::binding {

Result<napi_value> text_result(napi_env env, std::string_view text) {
  napi_value result = nullptr;
  // The length is passed along, so the view needs no terminating zero and zero bytes inside the
  // text are kept.
  const napi_status s = napi_create_string_utf8(env, text.data(), text.size(), &result);
  if (s != napi_ok) return Error::from(s, "Failed to convert native text into a JavaScript string");
  return result;
}

Result<napi_value> joined_text_result(napi_env env, const JoinedText& text) {
  // The total is needed before copying, to choose the buffer. count must not exceed the four
  // entries of parts; it is not checked here.
  std::size_t size = 0;
  for (std::size_t i = 0; i < text.count; ++i) size += text.parts[i].size();
  char small[256];
  // Declared outside the branch because buffer may point into it until the return.
  std::string large;
  char* buffer = small;
  // Pieces of 200 and 56 bytes make 256 and still fit the stack buffer; one byte more moves the
  // text to the heap.
  if (size > sizeof small) {
    large.resize(size);
    buffer = large.data();
  }
  char* at = buffer;
  for (std::size_t i = 0; i < text.count; ++i) {
    // A default string_view has a null data pointer, which memcpy must not be given even for zero
    // bytes.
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
  // Naming V widens the 16-bit value to what napi_create_uint32 takes; deduction would find two
  // different types for V and not compile.
  return made<std::uint32_t>(&napi_create_uint32, env, value,
                             "Failed to convert native unsigned 16-bit number into a JavaScript value");
}

Result<napi_value> int64_result(napi_env env, std::int64_t value) {
  // A JavaScript number is a double, so integers beyond 2^53 in magnitude can be rounded:
  // 9007199254740993 arrives as 9007199254740992.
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

// The array has its full length at once, but its elements are holes until set_element fills them.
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

}  // namespace

Result<void> set_member(napi_env env, napi_value object, std::string_view key, napi_value value) {
  napi_value name = nullptr;
  // The key is made into a string value with its length, since the view may lack the terminator
  // that napi_set_named_property relies on.
  napi_status s = napi_create_string_utf8(env, key.data(), key.size(), &name);
  if (s != napi_ok) return Error::from(s, "Failed to create property key with `" + std::string(key) + "`");
  s = napi_set_property(env, object, name, value);
  if (s != napi_ok) return Error::from(s, "Failed to set property with field `" + std::string(key) + "`");
  return {};
}

Result<napi_value> string_object_result(napi_env env, const StringObject& object) {
  TRY(napi_value result, new_object(env));
  // Members are set in vector order, so a repeated key ends with its last text. The first failure
  // ends the loop and the half-filled object is not returned.
  for (const auto& [key, text] : object.members) {
    TRY(napi_value value, text_result(env, text));
    TRY_VOID(set_member(env, result, key, value));
  }
  return result;
}

}  // namespace tessaly::binding
