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
#include <type_traits>
#include <vector>

#include <node_api.h>

#include "binding/class_registry.h"
#include "binding/error.h"
#include "binding/node.h"
#include "binding/parent_ref.h"

namespace tessaly::binding {

/// The constructor callback of every class: throws unless the module itself is making an instance.
napi_value default_constructor(napi_env env, napi_callback_info info);

/// Claims the shared blocks `value` holds for this thread's environment, when no environment has yet:
/// their size is told to its engine with the next report (see utils::memory::SharedBytes).
template <class C>
void claim_shared(const C& value) {
  if constexpr (requires { value.shared_bytes(); }) value.shared_bytes().claim(thread_state().ledger);
}

/// `Reload(value)`, then the blocks it now holds claimed: the synchronous reload of a wrapped class.
template <auto Reload, class C>
void reload_and_claim(C& value) {
  Reload(value);
  claim_shared(value);
}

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
/// that a small wrapper holding megabytes makes the collector run as that memory would; what the
/// thread's ledger has gathered of shared blocks is told with it.
void report_external(napi_env env, std::int64_t bytes) noexcept;

/// Links `instance`, a new child object, to the parent object `parent` refers to with a private field
/// of the instance, then weakens `parent`: the engine sees the edge from child to parent, so a chain of
/// objects nobody holds goes in one collection instead of one level a collection (a strong reference
/// is a root until the child's finalizer has run). Where the link cannot be made, `parent` stays strong.
void link_parent(napi_env env, napi_value instance, const RawParentRef& parent) noexcept;

/// What Node-API allocates for each wrapped object beside the object itself, and again for each
/// reference a ParentRef holds: a reference record with its handle (measured on Node 20: about 125 bytes
/// a wrap, 110 a reference).
inline constexpr std::size_t kReferenceRecordBytes = 120;

/// About how many bytes of native memory the Node `stored` holds on its own, with its storage and
/// Node-API's records for it; shared blocks are counted by claim_shared.
template <class Stored>
std::size_t own_bytes(const Stored& stored) {
  using C = typename Stored::Domain;
  std::size_t bytes = sizeof(SlotHeader) + sizeof(Stored) + kReferenceRecordBytes;
  if constexpr (!std::is_void_v<typename ParentOf<C>::type>) bytes += kReferenceRecordBytes;
  const C& value = stored.value;
  if constexpr (requires { value.held_bytes(); }) bytes += value.held_bytes();
  else if constexpr (requires { value.uri.held_bytes(); }) bytes += value.uri.held_bytes();
  else if constexpr (requires { value.workspace_folder.held_bytes(); }) bytes += value.workspace_folder.held_bytes();
  else if constexpr (requires { value.name.capacity(); }) bytes += value.name.capacity();
  // The engine refuses single changes of a gigabyte or more: what one object holds is counted up to a
  // bound below that.
  return std::min<std::size_t>(bytes, std::size_t{1} << 29);
}

template <class C>
void finalize(napi_env env, void* data, void* /*hint*/) {
  const std::size_t held = NativePools::header(data)->held;
  std::destroy_at(static_cast<C*>(data));  // releases the ParentRefs and values it holds
  thread_state().pools.release(data);      // then the storage
  // With what it held on its own goes the size of every shared block freed with it.
  report_external(env, -static_cast<std::int64_t>(held));
}

}  // namespace detail

/// Moves `native` into heap storage and attaches it to a new JavaScript instance of C, made with
/// `constructor`, the value detail::constructor_of gave for C in this scope.
template <class C>
Result<napi_value> wrap_with(napi_env env, napi_value constructor, Node<C>&& native) {
  using Stored = Node<C>;
  auto& state = thread_state();
  if (!state.released_weak_refs.empty()) RawParentRef::delete_released(env);
  auto& pools = state.pools;
  auto* stored = ::new (pools.allocate(class_id<C>, sizeof(Stored))) Stored(std::move(native));
  auto result = detail::wrap_raw(env, class_id<C>, constructor, stored, &detail::finalize<Stored>);
  if (!result) {
    std::destroy_at(stored);
    pools.release(stored);
    return result;
  }
  const std::size_t held = detail::own_bytes(*stored);
  NativePools::header(stored)->held = held;
  claim_shared(stored->value);
  detail::report_external(env, static_cast<std::int64_t>(held));
  if constexpr (!std::is_void_v<typename ParentOf<C>::type>) detail::link_parent(env, *result, stored->parent.raw());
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
