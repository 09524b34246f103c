// ParentRef: the instance a call makes children from, held by a reference of its own for the length of
// the call (see Parent in node.h for the rule of lifetimes).
#pragma once

#include <utility>

#include <node_api.h>

#include "binding/error.h"
#include "binding/node.h"

namespace tessaly::binding {

/// A Node-API reference with count 1 to an instance (or to a function a call keeps), deleted when this is
/// destroyed, on the JavaScript thread: at a synchronous call's end, or an asynchronous call's completion.
class HeldObject {
 public:
  HeldObject() = default;
  /// Adopts `reference`, a reference with count 1 to the object wrapping `native`.
  HeldObject(napi_env env, void* native, napi_ref reference) noexcept
      : env_(env), native_(native), reference_(reference) {}
  HeldObject(HeldObject&& other) noexcept
      : env_(other.env_),
        native_(std::exchange(other.native_, nullptr)),
        reference_(std::exchange(other.reference_, nullptr)) {}
  HeldObject& operator=(HeldObject&& other) noexcept {
    if (this != &other) {
      release();
      env_ = other.env_;
      native_ = std::exchange(other.native_, nullptr);
      reference_ = std::exchange(other.reference_, nullptr);
    }
    return *this;
  }
  HeldObject(const HeldObject&) = delete;
  HeldObject& operator=(const HeldObject&) = delete;
  ~HeldObject() { release(); }

  /// The very JavaScript object the reference was taken to.
  [[nodiscard]] Result<napi_value> object() const;
  /// The instance's native object.
  void* native() const noexcept { return native_; }

 private:
  void release() noexcept;

  napi_env env_ = nullptr;
  void* native_ = nullptr;
  napi_ref reference_ = nullptr;
};

/// The instance of class C that a call makes children from (an argument: see Arg<ParentRef<C>>).
template <class C>
class ParentRef {
 public:
  ParentRef() = default;
  explicit ParentRef(HeldObject held) noexcept : held_(std::move(held)) {}

  Node<C>& get() const noexcept { return *static_cast<Node<C>*>(held_.native()); }
  Node<C>* operator->() const noexcept { return &get(); }
  /// The parent's domain value.
  const C& value() const noexcept { return get().value; }
  /// What a child made from it points at.
  Parent<C> parent() const noexcept { return Parent<C>(&get()); }
  [[nodiscard]] Result<napi_value> object() const { return held_.object(); }

 private:
  HeldObject held_;
};

}  // namespace tessaly::binding
