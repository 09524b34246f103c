#include "binding/parent_ref.h"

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

void RawParentRef::release() noexcept {
  if (reference_ == nullptr) return;
  napi_delete_reference(env_, reference_);
  reference_ = nullptr;
  native_ = nullptr;
}

}  // namespace tessaly::binding
