#include "binding/error.h"

#include <string>
#include <string_view>

#include <node_api.h>

namespace tessaly::binding {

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
