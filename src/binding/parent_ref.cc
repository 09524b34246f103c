#include "binding/parent_ref.h"

namespace tessaly::binding {

Result<RawParentRef> RawParentRef::copy() const {
  if (link_ == nullptr || link_->finalized) {
    return Error(Status::InvalidArg, "Failed to ref napi reference");
  }
  const napi_status s = napi_reference_ref(env_, link_->wrap_ref, nullptr);
  if (s != napi_ok) return Error::from(s, "Failed to ref napi reference");
  return RawParentRef(native_, share(link_), env_);
}

Result<napi_value> RawParentRef::object() const {
  // This reference holds a count for as long as the read takes, and nothing in between can release it:
  // no second count is taken for the read.
  if (link_ == nullptr || link_->finalized) {
    return Error(Status::InvalidArg, "Failed to ref napi reference");
  }
  napi_value value = nullptr;
  const napi_status s = napi_get_reference_value(env_, link_->wrap_ref, &value);
  if (s != napi_ok || value == nullptr) {
    return Error::from(s == napi_ok ? napi_generic_failure : s, "Failed to get reference value");
  }
  return value;
}

void RawParentRef::release() noexcept {
  if (link_ == nullptr) return;
  // Once the parent was finalized (only during environment teardown) its wrap reference is gone.
  if (!link_->finalized) napi_reference_unref(env_, link_->wrap_ref, nullptr);
  unshare(link_);
  link_ = nullptr;
  native_ = nullptr;
}

}  // namespace tessaly::binding
