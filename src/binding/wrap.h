// Binding native objects to JavaScript instances: wrapping a native object into a new instance (linked
// to its parent's instance, see Parent in node.h), recovering the native object behind a receiver or an
// argument, holding the instance a call makes children from, the finalizer, and the constructor that
// refuses `new` from JavaScript. Knows every class through its Class record only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <node_api.h>

#include "binding/class_registry.h"
#include "binding/environment.h"
#include "binding/error.h"
#include "binding/node.h"
#include "binding/parent_ref.h"

namespace tessaly::binding {

/// The constructor callback of every class: throws unless the module itself is making an instance.
napi_value default_constructor(napi_env env, napi_callback_info info);

/// Claims the shared block `value` holds (Class<C>::shared) for this environment, when no environment
/// has yet: its size is told to the engine with the next report (see utils::memory::SharedBytes).
template <class C>
void claim_shared(const C& value) {
  if constexpr (requires { Class<C>::shared(value); }) Class<C>::shared(value).claim(environment().ledger);
}

/// `Reload(value)`, then the block it now holds claimed: the synchronous reload of a wrapped class.
template <auto Reload, class C>
void reload_and_claim(C& value) {
  Reload(value);
  claim_shared(value);
}

namespace detail {

/// The constructor of class `id` here (a Node-API value of the current scope).
Result<napi_value> constructor_of(napi_env env, const ClassId& id);
/// Steps shared by every class, with the constructor already read: makes the instance, links it to
/// `parent` (the parent's instance, or null for a class without a parent) and wraps `native` into it.
/// `native` is already in the pools (NativePools::allocate, which set its wrap entry) and owned by the
/// caller until this returns successfully.
Result<napi_value> wrap_raw(napi_env env, const ClassId& id, napi_value constructor, napi_value parent, void* native,
                            napi_finalize finalize);
/// napi_unwrap plus the class check; `message` is the failure text.
Result<void*> unwrap_checked(napi_env env, napi_value value, const ClassId& id, std::string (*message)(const ClassId&));
/// The instance of class `id` that `value` is, held by a reference of its own.
Result<HeldObject> hold_parent(napi_env env, napi_value value, const ClassId& id);
/// The parent's instance that the private field of `child` holds (lib/parent_link.cjs).
Result<napi_value> parent_object(napi_env env, napi_value child);

std::string receiver_message(const ClassId& id);
std::string borrowed_message(const ClassId& id);

/// Tells the engine about `bytes` more (or, negative, fewer) of native memory behind its objects, so
/// that a small wrapper holding megabytes makes the collector run as that memory would; what the
/// environment's ledger has gathered of shared blocks is told with it.
void report_external(napi_env env, std::int64_t bytes) noexcept;

/// What Node-API allocates for each wrapped object beside the object itself: a reference record with
/// its handle (measured on Node 20: about 125 bytes).
inline constexpr std::size_t kReferenceRecordBytes = 120;

/// About how many bytes of native memory the Node `stored` holds on its own, with its storage and
/// Node-API's record for it; shared blocks are counted by claim_shared.
template <class Stored>
std::size_t own_bytes(const Stored& stored) {
  using C = typename Stored::Domain;
  const std::size_t bytes =
      sizeof(SlotHeader) + sizeof(Stored) + kReferenceRecordBytes + Class<C>::held_bytes(stored.value);
  // The engine refuses single changes of a gigabyte or more: what one object holds is counted up to a
  // bound below that.
  return std::min<std::size_t>(bytes, std::size_t{1} << 29);
}

/// Frees the Node and its storage; may run during a collection, so it calls nothing of JavaScript and
/// reads nothing of any other object (the parent's Node may be gone already).
template <class Stored>
void finalize(napi_env env, void* data, void* /*hint*/) {
  const std::size_t held = NativePools::header(data)->held;
  std::destroy_at(static_cast<Stored*>(data));
  environment().pools.release(data);
  // With what it held on its own goes the size of every shared block freed with it.
  report_external(env, -static_cast<std::int64_t>(held));
}

}  // namespace detail

/// Moves `native` into heap storage and attaches it to a new JavaScript instance of C, made with
/// `constructor`, the value detail::constructor_of gave for C in this scope, and linked to `parent`,
/// the instance `native.parent` belongs to (null for a class without a parent).
template <class C>
Result<napi_value> wrap_with(napi_env env, napi_value constructor, Node<C>&& native, napi_value parent = nullptr) {
  using Stored = Node<C>;
  auto& pools = environment().pools;
  auto* stored = ::new (pools.allocate(class_id<C>, sizeof(Stored))) Stored(std::move(native));
  auto result = detail::wrap_raw(env, class_id<C>, constructor, parent, stored, &detail::finalize<Stored>);
  if (!result) {
    std::destroy_at(stored);
    pools.release(stored);
    return result;
  }
  const std::size_t held = detail::own_bytes(*stored);
  NativePools::header(stored)->held = held;
  claim_shared(stored->value);
  detail::report_external(env, static_cast<std::int64_t>(held));
  return result;
}

/// Moves `native` into heap storage and attaches it to a new JavaScript instance of C.
template <class C>
Result<napi_value> wrap(napi_env env, Node<C>&& native, napi_value parent = nullptr) {
  auto constructor = detail::constructor_of(env, class_id<C>);
  if (!constructor) return std::move(constructor).error();  // `native` is destroyed by its owner
  return wrap_with<C>(env, *constructor, std::move(native), parent);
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

/// The instance of C passed as an argument that the call makes children from.
template <class C>
Result<ParentRef<C>> take_parent_ref(napi_env env, napi_value value) {
  auto held = detail::hold_parent(env, value, class_id<C>);
  if (!held) return std::move(held).error();
  return ParentRef<C>(*std::move(held));
}

/// Values of C made from `parent`, the instance the call took: each becomes an instance of its own,
/// linked to that very instance (see ToJs<Attached>). `Values` is a std::vector<C> or a std::optional<C>.
template <class C, class Values>
struct Attached {
  ParentRef<ParentOf<C>> parent;
  Values values;
};

template <class C>
Attached<C, std::vector<C>> attach(ParentRef<ParentOf<C>>&& parent, std::vector<C>&& values) {
  return {std::move(parent), std::move(values)};
}

template <class C>
Attached<C, std::optional<C>> attach(ParentRef<ParentOf<C>>&& parent, std::optional<C>&& value) {
  return {std::move(parent), std::move(value)};
}

}  // namespace tessaly::binding
