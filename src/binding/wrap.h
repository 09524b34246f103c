// Binding native objects to JavaScript instances: wrapping a native object into a new instance,
// recovering the native object behind a receiver or a borrowed argument, taking a ParentRef from a
// kept argument, the finalizer, and the constructor that refuses `new` from JavaScript.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <node_api.h>

#include "binding/class_registry.h"
#include "binding/error.h"
#include "binding/node.h"
#include "binding/parent_ref.h"

namespace tessaly::binding {

/// The constructor callback of every class: throws unless the module itself is making an instance.
napi_value default_constructor(napi_env env, napi_callback_info info);

namespace detail {

/// The constructor of class `id` on this thread (a Node-API value of the current scope).
Result<napi_value> constructor_of(napi_env env, const ClassId& id);
/// Steps shared by every class, with the constructor already read; `native` is already in the thread's
/// pools (NativePools::allocate, which set its wrap entry) and owned by the caller until this returns
/// successfully.
Result<napi_value> wrap_raw(napi_env env, const ClassId& id, napi_value constructor, void* native,
                            napi_finalize finalize);
/// napi_unwrap plus the class check; `message` is the failure text.
Result<void*> unwrap_checked(napi_env env, napi_value value, const ClassId& id, std::string (*message)(const ClassId&));
Result<RawParentRef> take_parent_ref(napi_env env, napi_value value, const ClassId& id);

std::string receiver_message(const ClassId& id);
std::string borrowed_message(const ClassId& id);

/// Tells the engine about `bytes` more (or, negative, fewer) of native memory behind its objects, so
/// that a small wrapper holding megabytes makes the collector run as that memory would.
void report_external(napi_env env, std::int64_t bytes) noexcept;

template <class C>
void finalize(napi_env env, void* data, void* /*hint*/) {
  if (const std::size_t held = NativePools::header(data)->held; held != 0) {
    report_external(env, -static_cast<std::int64_t>(held));
  }
  std::destroy_at(static_cast<C*>(data));  // releases the ParentRefs and values it holds
  thread_state().pools.release(data);      // then the storage
}

}  // namespace detail

/// Moves `native` into heap storage and attaches it to a new JavaScript instance of C, made with
/// `constructor`, the value detail::constructor_of gave for C in this scope.
template <class C>
Result<napi_value> wrap_with(napi_env env, napi_value constructor, Node<C>&& native) {
  using Stored = Node<C>;
  auto& pools = thread_state().pools;
  auto* stored = ::new (pools.allocate(class_id<C>, sizeof(Stored))) Stored(std::move(native));
  auto result = detail::wrap_raw(env, class_id<C>, constructor, stored, &detail::finalize<Stored>);
  if (!result) {
    std::destroy_at(stored);
    pools.release(stored);
    return result;
  }
  if constexpr (requires(const C& c) { c.held_bytes(); }) {
    // The engine refuses single changes of a gigabyte or more: what one object holds is counted up to
    // a bound below that.
    const std::size_t held = std::min<std::size_t>(stored->value.held_bytes(), std::size_t{1} << 29);
    NativePools::header(stored)->held = held;
    if (held != 0) detail::report_external(env, static_cast<std::int64_t>(held));
  }
  return result;
}

/// Moves `native` into heap storage and attaches it to a new JavaScript instance of C.
template <class C>
Result<napi_value> wrap(napi_env env, Node<C>&& native) {
  auto constructor = detail::constructor_of(env, class_id<C>);
  if (!constructor) return std::move(constructor).error();  // `native` is destroyed by its owner
  return wrap_with<C>(env, *constructor, std::move(native));
}

/// The Node of C behind the receiver of an instance method or getter.
template <class C>
Result<Node<C>*> unwrap_receiver(napi_env env, napi_value value) {
  auto address = detail::unwrap_checked(env, value, class_id<C>, &detail::receiver_message);
  if (!address) return std::move(address).error();
  return static_cast<Node<C>*>(*address);
}

/// The Node of C behind an argument used only during the call.
template <class C>
Result<Node<C>*> unwrap_borrowed(napi_env env, napi_value value) {
  auto address = detail::unwrap_checked(env, value, class_id<C>, &detail::borrowed_message);
  if (!address) return std::move(address).error();
  return static_cast<Node<C>*>(*address);
}

/// A ParentRef to the instance of C passed as an argument that the results keep.
template <class C>
Result<ParentRef<C>> take_parent_ref(napi_env env, napi_value value) {
  auto raw = detail::take_parent_ref(env, value, class_id<C>);
  if (!raw) return std::move(raw).error();
  return ParentRef<C>(*std::move(raw));
}

/// Each of `values` as a Node of its own with a ParentRef to `parent`, the instance the values were
/// made from. Every copy of the reference can fail, and the first failure is the result.
template <class C>
Result<std::vector<Node<C>>> attach(const ParentRef<typename ParentOf<C>::type>& parent, std::vector<C>&& values) {
  std::vector<Node<C>> nodes;
  nodes.reserve(values.size());
  for (auto& value : values) {
    TRY(auto reference, parent.copy());
    nodes.push_back(Node<C>{std::move(value), std::move(reference)});
  }
  return nodes;
}

/// The value, if any, as a Node that takes over `parent`, the ParentRef taken for the call.
template <class C>
std::optional<Node<C>> attach(ParentRef<typename ParentOf<C>::type>&& parent, std::optional<C>&& value) {
  if (!value) return std::nullopt;
  return Node<C>{*std::move(value), std::move(parent)};
}

}  // namespace tessaly::binding
