// Node<C>: the native object behind a JavaScript instance of class C: the domain value, and for a class
// made from a parent (Class<C>::Parent, binding/classes/classes.h), the parent's Node.
#pragma once

#include "binding/class_registry.h"

namespace tessaly::binding {

template <class C, class P = ParentOf<C>>
struct Node;

/// The parent of a child's Node: a plain pointer to the parent's Node. The one rule of lifetimes in the
/// binding:
///
/// A native object is freed only by the finalizer of its JavaScript object. A child's JavaScript object
/// holds its parent's JavaScript object in a private field (lib/parent_link.cjs), which wrap() sets
/// before the child is handed out; so the parent's native object lives at least as long as anything can
/// reach the child's, and this pointer is valid whenever the child is used. Nothing native keeps a
/// parent alive: a chain that nobody holds goes in one collection, and finalizers, which may run during
/// a collection and in any order, never read the parent. The only references to instances are those a
/// call holds for its own length (ParentRef and Kept: the instance a call makes children from, or
/// changes when its work is done), released on the JavaScript thread when the call completes.
template <class P>
class Parent {
 public:
  explicit Parent(Node<P>* node) noexcept : node_(node) {}
  Node<P>& get() const noexcept { return *node_; }
  Node<P>* operator->() const noexcept { return node_; }
  /// The parent's domain value.
  const P& value() const noexcept { return node_->value; }

 private:
  Node<P>* node_;
};

template <class C, class P>
struct Node {
  using Domain = C;
  C value;
  Parent<P> parent;
};

template <class C>
struct Node<C, void> {
  using Domain = C;
  C value;
};

template <class T>
inline constexpr bool is_node = false;
template <class C, class P>
inline constexpr bool is_node<Node<C, P>> = true;

}  // namespace tessaly::binding
