#include "binding/error.h"

#include <string>
#include <string_view>

#include <node_api.h>

namespace tessaly::binding {

namespace {

/// The exception pending on `env`, taken and cleared; null when there is none.
napi_value take_pending_exception(napi_env env) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok) {
    napi_fatal_error("tessaly", NAPI_AUTO_LENGTH, "Check exception status failed", NAPI_AUTO_LENGTH);
  }
  if (!pending) return nullptr;
  napi_value exception = nullptr;
  if (napi_get_and_clear_last_exception(env, &exception) != napi_ok) {
    napi_fatal_error("tessaly", NAPI_AUTO_LENGTH, "Get and clear last exception failed", NAPI_AUTO_LENGTH);
  }
  return exception;
}

/// The JavaScript value of `error` when no exception is pending: the caught error, or a new Error with
/// `code` and message; null when the engine cannot make one (it is out of memory).
napi_value new_error_value(napi_env env, const Error& error) {
  if (error.caught != nullptr) {
    bool is_error = false;
    if (napi_is_error(env, error.caught, &is_error) == napi_ok && is_error) return error.caught;
  }
  const std::string_view code = status_name(error.status);
  napi_value code_value = nullptr;
  napi_value message_value = nullptr;
  napi_value js_error = nullptr;
  if ((!error.coded || napi_create_string_utf8(env, code.data(), code.size(), &code_value) == napi_ok) &&
      napi_create_string_utf8(env, error.reason.data(), error.reason.size(), &message_value) == napi_ok &&
      napi_create_error(env, code_value, message_value, &js_error) == napi_ok) {
    return js_error;
  }
  return nullptr;
}

}  // namespace

void throw_error(napi_env env, Error error) {
  if (error.status == Status::PendingException) return;
  if (napi_value exception = take_pending_exception(env)) {
    napi_throw(env, exception);
    return;
  }
  if (napi_value js_error = new_error_value(env, error)) {
    napi_throw(env, js_error);
    return;
  }
  // Building the error object failed (the engine is out of memory); fall back to the simplest throw.
  const std::string code_text(status_name(error.status));
  napi_throw_error(env, error.coded ? code_text.c_str() : nullptr, error.reason.c_str());
}

napi_value error_value(napi_env env, const Error& error) {
  if (napi_value exception = take_pending_exception(env)) return exception;
  if (napi_value js_error = new_error_value(env, error)) return js_error;
  napi_value fallback = nullptr;
  napi_get_undefined(env, &fallback);
  return fallback;
}

void clear_pending_exception(napi_env env) noexcept {
  bool pending = false;
  napi_value ignored = nullptr;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) napi_get_and_clear_last_exception(env, &ignored);
}

}  // namespace tessaly::binding
