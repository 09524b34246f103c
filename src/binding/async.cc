#include "binding/async.h"

#include <utility>

namespace tessaly::binding::detail {

napi_value Settlers::capture(napi_env env, napi_callback_info info) {
  std::size_t argc = 2;
  napi_value argv[2] = {};
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) != napi_ok || argc < 2) return nullptr;
  // The executor is shared; the promise being made is the one whose Settlers the thread names. Called
  // in any other way (it is never handed out), it does nothing.
  auto* self = static_cast<Settlers*>(std::exchange(thread_state().settlers, nullptr));
  if (self == nullptr || self->resolve_ != nullptr) return nullptr;
  if (napi_create_reference(env, argv[0], 1, &self->resolve_) != napi_ok) return nullptr;
  if (napi_create_reference(env, argv[1], 1, &self->reject_) != napi_ok) self->release();
  return nullptr;
}

Result<napi_value> Settlers::make_promise(napi_env env) {
  env_ = env;
  const napi_ref constructor_ref = thread_state().promise_constructor;
  if (constructor_ref == nullptr) return Error(Status::GenericFailure, "Failed to create a promise");
  napi_value constructor = nullptr;
  napi_status s = napi_get_reference_value(env, constructor_ref, &constructor);
  if (s != napi_ok || constructor == nullptr) return Error::from(s, "Failed to create a promise");
  // One executor for every promise, made once per thread: making a function per call costs more than
  // the rest of the call's set-up.
  auto& state = thread_state();
  napi_value executor = nullptr;
  if (state.promise_executor != nullptr) s = napi_get_reference_value(env, state.promise_executor, &executor);
  if (executor == nullptr) {
    s = napi_create_function(env, "executor", NAPI_AUTO_LENGTH, &Settlers::capture, nullptr, &executor);
    if (s != napi_ok) return Error::from(s, "Failed to create a promise");
    napi_ref reference = nullptr;
    if (napi_create_reference(env, executor, 1, &reference) == napi_ok) {
      if (state.promise_executor != nullptr) napi_delete_reference(env, state.promise_executor);
      state.promise_executor = reference;
    }
  }
  napi_value promise = nullptr;
  state.settlers = this;
  s = napi_new_instance(env, constructor, 1, &executor, &promise);
  state.settlers = nullptr;
  if (s != napi_ok) return Error::from(s, "Failed to create a promise");
  if (resolve_ == nullptr || reject_ == nullptr) return Error(Status::GenericFailure, "Failed to create a promise");
  return promise;
}

void Settlers::settle(bool resolved, napi_value value) {
  napi_value function = nullptr;
  if (napi_get_reference_value(env_, resolved ? resolve_ : reject_, &function) == napi_ok && function != nullptr) {
    napi_value undefined = nullptr;
    napi_get_undefined(env_, &undefined);
    if (value == nullptr) value = undefined;
    // Settling runs no script of the caller's synchronously; it fails only while the environment is torn
    // down, when nobody is left to see the promise.
    napi_call_function(env_, undefined, function, 1, &value, nullptr);
  }
  release();
}

void Settlers::release() noexcept {
  if (resolve_ != nullptr) napi_delete_reference(env_, resolve_);
  if (reject_ != nullptr) napi_delete_reference(env_, reject_);
  resolve_ = reject_ = nullptr;
}

}  // namespace tessaly::binding::detail
