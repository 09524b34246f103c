/*
 * Turns JavaScript arguments into native text and unsigned numbers, and builds the failure message
 * when a value has the wrong type. Text is read in two passes, first the length and then the
 * bytes. If the first pass fails, the value is described and the description goes into the error.
 * Describing an object or a function may need another text conversion, so the two steps call each
 * other with a depth that bounds the recursion. Each Node-API failure travels up as an Error in a
 * Result.
 */
#include "binding/args.h"

#include <string>

namespace tessaly::binding {

namespace {

// BigInt has no case here, so it comes out as "Unknown". The views point at string literals and
// stay valid for the whole run.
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
  // With a null buffer the call only reports the length in UTF-8 bytes, without the terminator.
  std::size_t length = 0;
  napi_status s = napi_get_value_string_utf8(env, value, nullptr, 0, &length);
  if (s != napi_ok) return Error::from(s, "");
  std::string text(length, '\0');
  // Node-API writes a terminating NUL and counts it in the buffer size, hence length + 1. It lands
  // on the string's own terminator, where writing '\0' is allowed.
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
  // JSON is looked up on each call, so a script that replaced it decides what runs here, and the
  // result need not be a string.
  TRY(napi_value json, named_property(env, global, "JSON"));
  TRY(napi_value stringify, named_property(env, json, "stringify"));
  napi_value undefined = nullptr;
  s = napi_get_undefined(env, &undefined);
  if (s != napi_ok) return Error::from(s, "Get undefined value failed");
  napi_value text = nullptr;
  s = napi_call_function(env, undefined, stringify, 1, &value, &text);
  if (s == napi_pending_exception) {
    napi_value exception = nullptr;
    // The exception has to be taken off the environment first, since the coercion below would be
    // refused while one is pending.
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
    // The error carries the thrown value as well as its text; the text stays empty when the
    // exception could not be coerced.
    return Error(Status::GenericFailure, std::move(reason), exception);
  }
  if (s != napi_ok) return Error::from(s, "Call Function failed");
  // stringify can return undefined, for example when toJSON does. This conversion then fails, and
  // its error, naming `Undefined`, is returned instead of a description.
  TRY(std::string serialised, text_argument_at(env, text, depth + 1));
  return "Object " + serialised;
}

Result<std::string> describe_at(napi_env env, napi_value value, int depth) {
  napi_valuetype type = napi_undefined;
  napi_status s = napi_typeof(env, value, &type);
  if (s != napi_ok) return Error::from(s, "");
  // For a function whose name is itself, depths 0 to 3 each step into the name and depth 4 answers
  // "Function". The conversion error built there passes up through every level, so the caller sees
  // the innermost message.
  if (depth >= kMaxNestedDescriptions) return std::string(type_name(type));
  switch (type) {
    case napi_boolean:
    case napi_number: {
      napi_value coerced = nullptr;
      s = napi_coerce_to_string(env, value, &coerced);
      if (s != napi_ok) return Error::from(s, "");
      TRY(std::string text, read_string(env, coerced));
      // The trailing space is part of the text: 14 is described as "Number 14 ".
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

// The depth is passed on unchanged here; it grows only where a description steps into a nested
// value.
Result<std::string> text_argument_at(napi_env env, napi_value value, int depth) {
  std::size_t length = 0;
  napi_status s = napi_get_value_string_utf8(env, value, nullptr, 0, &length);
  if (s != napi_ok) {
    // If describing fails, that error is returned in place of the conversion error.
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

// Works like text_argument_at from depth 0, but keeps the bytes in this object. On failure view_
// is left as it was.
Result<void> TextArgument::read(napi_env env, napi_value value) {
  std::size_t length = 0;
  napi_status s = napi_get_value_string_utf8(env, value, nullptr, 0, &length);
  if (s != napi_ok) {
    TRY(std::string description, describe_value(env, value));
    return Error::from(s, "Failed to convert JavaScript value `" + description + "` into native UTF-8 text");
  }
  char* buffer = small_;
  // A text of exactly kSmall bytes still goes to small_, which therefore needs room for kSmall + 1
  // bytes with the terminator.
  if (length > kSmall) {
    large_.assign(length, '\0');
    buffer = large_.data();
  }
  s = napi_get_value_string_utf8(env, value, buffer, length + 1, &length);
  if (s != napi_ok) {
    return Error::from(s, "Failed to read the JavaScript string value as native UTF-8 text");
  }
  // The view points into this object's own storage, so it must not outlive the object or be used
  // after another read.
  view_ = std::string_view(buffer, length);
  return {};
}

// Takes the value before the environment, unlike the other functions here. Only non-numbers are
// rejected; there is no range check, so -1 wraps to 4294967295.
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

}  // namespace tessaly::binding
