#include "binding/parent_ref.h"

#include <cstdint>

#include "binding/class_registry.h"

namespace tessaly::binding {

Result<RawParentRef> RawParentRef::copy() const {
  TRY(napi_value value, object());
  napi_ref reference = nullptr;
  const napi_status s = napi_create_reference(env_, value, 1, &reference);
  if (s != napi_ok) return Error::from(s, "Failed to ref napi reference");
  return RawParentRef(native_, reference, env_);
}

Result<napi_value> RawParentRef::object() const {
  napi_value value = nullptr;
  const napi_status s = napi_get_reference_value(env_, reference_, &value);
  if (s != napi_ok || value == nullptr) {
    return Error::from(s == napi_ok ? napi_generic_failure : s, "Failed to get reference value");
  }
  return value;
}

void RawParentRef::weaken() const noexcept {
  std::uint32_t count = 0;
  if (reference_ != nullptr && napi_reference_unref(env_, reference_, &count) == napi_ok) weak_ = count == 0;
}

void RawParentRef::delete_released(napi_env env) noexcept {
  auto& released = thread_state().released_weak_refs;
  for (napi_ref reference : released) napi_delete_reference(env, reference);
  released.clear();
}

void RawParentRef::release() noexcept {
  if (reference_ == nullptr) return;
  // Finalizers run during collections, where deleting a weak reference to an object that the same
  // collection frees breaks the engine's handles: such a reference is deleted later, outside one. Once
  // the environment's teardown has begun, no collection runs the finalizers, and it is deleted at once.
  if (auto& state = thread_state(); weak_ && !state.torn_down) {
    state.released_weak_refs.push_back(reference_);
    reference_ = nullptr;
    native_ = nullptr;
    return;
  }
  napi_delete_reference(env_, reference_);
  reference_ = nullptr;
  native_ = nullptr;
}

}  // namespace tessaly::binding
