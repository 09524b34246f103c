// ParentRef: a counted reference, held by a child's native object, to its parent's JavaScript object.
#pragma once

#include <utility>

#include <node_api.h>

#include "binding/class_registry.h"
#include "binding/error.h"

namespace tessaly::binding {

template <class C>
struct ParentOf;
/// Defined in binding/node.h, with the class tree.
template <class C, class P = typename ParentOf<C>::type>
struct Node;

/// Untyped ParentRef. Each live instance holds one count of the parent's wrap reference, so the parent's
/// JavaScript object (and with it its native object) stays alive while any ParentRef to it exists.
class RawParentRef {
 public:
  RawParentRef() = default;
  /// Adopts one count of link->wrap_ref and one share of `link`, both already taken by the caller.
  RawParentRef(void* native, ParentLink* link, napi_env env) noexcept : native_(native), link_(link), env_(env) {}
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

 private:
  void release() noexcept;
  void swap(RawParentRef& other) noexcept {
    std::swap(native_, other.native_);
    std::swap(link_, other.link_);
    std::swap(env_, other.env_);
  }

  void* native_ = nullptr;
  ParentLink* link_ = nullptr;
  napi_env env_ = nullptr;
};

/// A ParentRef to an instance of class C; reads the parent's Node in place.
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
  Node<C>& get() const noexcept { return *static_cast<Node<C>*>(raw_.native()); }
  Node<C>* operator->() const noexcept { return &get(); }
  /// The parent's domain value.
  const C& value() const noexcept { return get().value; }
  const RawParentRef& raw() const noexcept { return raw_; }

 private:
  RawParentRef raw_;
};

}  // namespace tessaly::binding
