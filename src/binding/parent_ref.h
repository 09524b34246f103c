// ParentRef: a counted reference, held by a child's native object, to its parent's JavaScript object.
#pragma once

#include <utility>

#include <node_api.h>

#include "binding/error.h"

namespace tessaly::binding {

template <class C>
struct ParentOf;
/// Defined in binding/node.h, with the class tree.
template <class C, class P = typename ParentOf<C>::type>
struct Node;

/// Untyped ParentRef: a Node-API reference of its own to the parent's JavaScript object. Taken strong,
/// so the parent's object (and with it its native object) stays alive while the ParentRef exists; the
/// ParentRef of a wrapped child is weakened once the child's object holds its parent in a private
/// field (link_parent), which keeps the parent alive as long as the child and lets the collector free
/// a dropped chain whole. Nothing else is shared between a parent and its children.
class RawParentRef {
 public:
  RawParentRef() = default;
  /// Adopts `reference`, a reference with count 1 to the object wrapping `native`.
  RawParentRef(void* native, napi_ref reference, napi_env env) noexcept
      : native_(native), reference_(reference), env_(env) {}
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

  /// Another reference to the same object (fails with "Failed to ref napi reference").
  [[nodiscard]] Result<RawParentRef> copy() const;
  /// The very JavaScript object this reference was taken from.
  [[nodiscard]] Result<napi_value> object() const;
  /// Lets the reference count drop to zero: the parent's object stays alive only through what else
  /// holds it (the private field that links a child's object to it), and this reference still gives
  /// the very object while it lives.
  void weaken() const noexcept;
  /// Deletes the weakened references released during collections (see release()); on the JavaScript
  /// thread, outside a collection.
  static void delete_released(napi_env env) noexcept;
  /// The parent's native object; valid while this reference lives.
  void* native() const noexcept { return native_; }

 private:
  void release() noexcept;
  void swap(RawParentRef& other) noexcept {
    std::swap(native_, other.native_);
    std::swap(reference_, other.reference_);
    std::swap(env_, other.env_);
    std::swap(weak_, other.weak_);
  }

  void* native_ = nullptr;
  napi_ref reference_ = nullptr;
  napi_env env_ = nullptr;
  mutable bool weak_ = false;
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
