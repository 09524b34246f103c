// ParentRef: a counted reference, held by a child's native object, to its parent's JavaScript object.
#pragma once

#include <memory>

#include <node_api.h>

#include "binding/class_registry.h"
#include "binding/error.h"

namespace tessaly::binding {

/// Untyped ParentRef. Each live instance holds one count of the parent's wrap reference, so the parent's
/// JavaScript object (and with it its native object) stays alive while any ParentRef to it exists.
class RawParentRef {
 public:
  RawParentRef() = default;
  RawParentRef(void* native, napi_ref wrap_ref, napi_env env, std::shared_ptr<ReleaseRecord> release) noexcept
      : native_(native), wrap_ref_(wrap_ref), env_(env), release_(std::move(release)) {}
  RawParentRef(RawParentRef&& other) noexcept { swap(other); }
  RawParentRef& operator=(RawParentRef&& other) noexcept {
    if (this != &other) {
      release();
      swap(other);
    }
    return *this;
  }
  RawParentRef(const RawParentRef&) = delete;
  RawParentRef& operator=(const RawParentRef&) = delete;
  ~RawParentRef() { release(); }

  /// One more count on the same object (fails with "Failed to ref napi reference").
  [[nodiscard]] Result<RawParentRef> copy() const;
  /// The very JavaScript object this reference was taken from.
  [[nodiscard]] Result<napi_value> object() const;
  /// The parent's native object; valid while this reference lives.
  void* native() const noexcept { return native_; }
  bool empty() const noexcept { return release_ == nullptr; }

 private:
  void release() noexcept;
  void swap(RawParentRef& other) noexcept {
    std::swap(native_, other.native_);
    std::swap(wrap_ref_, other.wrap_ref_);
    std::swap(env_, other.env_);
    std::swap(release_, other.release_);
  }

  void* native_ = nullptr;
  napi_ref wrap_ref_ = nullptr;
  napi_env env_ = nullptr;
  std::shared_ptr<ReleaseRecord> release_;
};

/// A ParentRef to an instance of class C.
template <class C>
class ParentRef {
 public:
  ParentRef() = default;
  explicit ParentRef(RawParentRef raw) noexcept : raw_(std::move(raw)) {}

  [[nodiscard]] Result<ParentRef> copy() const {
    auto copied = raw_.copy();
    if (!copied) return std::move(copied).error();
    return ParentRef(*std::move(copied));
  }
  C& get() const noexcept { return *static_cast<C*>(raw_.native()); }
  C* operator->() const noexcept { return &get(); }
  const RawParentRef& raw() const noexcept { return raw_; }

 private:
  RawParentRef raw_;
};

}  // namespace tessaly::binding
