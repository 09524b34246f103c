#include "binding/parent_ref.h"

namespace tessaly::binding {

Result<RawParentRef> RawParentRef::copy() const {
  if (release_ == nullptr || release_->finalized) {
    return Error(Status::InvalidArg, "Failed to ref napi reference");
  }
  const napi_status s = napi_reference_ref(env_, wrap_ref_, nullptr);
  if (s != napi_ok) return Error::from(s, "Failed to ref napi reference");
  return RawParentRef(native_, wrap_ref_, env_, release_);
}

Result<napi_value> RawParentRef::object() const {
  // Holding a copy for the read keeps the object alive even if the read itself ran finalizers.
  auto held = copy();
  if (!held) return std::move(held).error();
  napi_value value = nullptr;
  const napi_status s = napi_get_reference_value(env_, wrap_ref_, &value);
  if (s != napi_ok || value == nullptr) {
    return Error::from(s == napi_ok ? napi_generic_failure : s, "Failed to get reference value");
  }
  return value;
}

void RawParentRef::release() noexcept {
  if (release_ == nullptr) return;
  // Once the parent was finalized (only during environment teardown) its wrap reference is gone.
  if (!release_->finalized) napi_reference_unref(env_, wrap_ref_, nullptr);
  release_.reset();
  native_ = nullptr;
  wrap_ref_ = nullptr;
}

}  // namespace tessaly::binding
