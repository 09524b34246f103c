/*
 * Reads the held object back through its reference, and deletes that reference at most once.
 */
#include "binding/parent_ref.h"

namespace tessaly::binding {

Result<napi_value> HeldObject::object() const {
  napi_value value = nullptr;
  const napi_status s = napi_get_reference_value(env_, reference_, &value);
  // A reference can read as napi_ok with null, which is reported as napi_generic_failure.
  if (s != napi_ok || value == nullptr) {
    return Error::from(s == napi_ok ? napi_generic_failure : s, "Failed to get reference value");
  }
  return value;
}

void HeldObject::release() noexcept {
  if (reference_ != nullptr) napi_delete_reference(env_, reference_);
  reference_ = nullptr;
  native_ = nullptr;
}

}  // namespace tessaly::binding
