/*
 * Turns native objects into JavaScript instances and recognises those instances when they come
 * back. Outward, constructor_of reads the registered constructor, wrap_raw constructs, links and
 * wraps in that order, and report_external tells the engine how much native memory came or went.
 * Inward, unwrap_checked and hold_parent accept an address only when the pools know it and its
 * slot header carries the expected class. Both directions rely on the environment's state: the
 * constructing flag, the registered references, the ledger and the pools.
 */
#include "binding/wrap.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace tessaly::binding {

namespace {

std::string backquoted(std::string_view before, std::string_view name, std::string_view after) {
  std::string text;
  text.reserve(before.size() + name.size() + after.size() + 2);
  text.append(before).append("`").append(name).append("`").append(after);
  return text;
}

std::string hex_address(const void* address) {
  char buffer[32];
  // A 64-bit address needs at most 2 + 16 characters and the terminator, 19 bytes, so the buffer
  // never truncates it.
  std::snprintf(buffer, sizeof buffer, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return buffer;
}

}  // namespace

napi_value default_constructor(napi_env env, napi_callback_info /*info*/) {
  // wrap_raw raises the flag only around napi_new_instance, so a `new` from JavaScript at another
  // time finds it false and throws.
  if (!environment().constructing) throw_error(env, Error::uncoded("Class contains no `constructor`, can not new it!"));
  return nullptr;
}

namespace detail {

std::string receiver_message(const ClassId& id) {
  return backquoted("Failed to unwrap exclusive reference of ", id.js_name, " type from napi value");
}

std::string borrowed_message(const ClassId& id) {
  return backquoted("Failed to recover ", id.js_name, " type from napi value");
}

Result<napi_value> constructor_of(napi_env env, const ClassId& id) {
  const napi_ref registered = environment().constructor_of(id);
  if (registered == nullptr) {
    return Error(Status::InvalidArg, backquoted("Failed to get constructor of class ", id.js_name,
                                                " while converting a native object into a JavaScript value"));
  }
  napi_value constructor = nullptr;
  const napi_status s = napi_get_reference_value(env, registered, &constructor);
  if (s != napi_ok || constructor == nullptr) {
    return Error::from(s == napi_ok ? napi_generic_failure : s,
                       backquoted("Failed to get constructor reference of class ", id.type_name, ""));
  }
  return constructor;
}

Result<napi_value> wrap_raw(napi_env env, const ClassId& id, napi_value constructor, napi_value parent, void* native,
                            napi_finalize finalize) {
  auto& state = environment();
  napi_value instance = nullptr;
  // Lowered again before the status is looked at, so a failed construction does not leave the
  // constructor open to JavaScript.
  state.constructing = true;
  napi_status s = napi_new_instance(env, constructor, 0, nullptr, &instance);
  state.constructing = false;
  if (s != napi_ok) {
    return Error::from(s, backquoted("Failed to construct class ", id.type_name, ""));
  }
  // Linked before it is wrapped: an instance that could not be linked is never wrapped, so nothing of it
  // outlives this call (see Parent in node.h).
  if (parent != nullptr) {
    napi_value link = nullptr;
    napi_value undefined = nullptr;
    if (state.link_parent == nullptr) {
      return Error(Status::GenericFailure, "The module was loaded without its package entry (lib/index.cjs)");
    }
    // Each step runs only while the previous ones succeeded, so `s` ends as the first failure.
    s = napi_get_reference_value(env, state.link_parent, &link);
    if (s == napi_ok) s = napi_get_undefined(env, &undefined);
    napi_value argv[2] = {instance, parent};
    if (s == napi_ok) s = napi_call_function(env, undefined, link, 2, argv, nullptr);
    if (s != napi_ok) return Error::from(s, backquoted("Failed to link an instance of class ", id.type_name, ""));
  }
  // The wrap's own reference belongs to the runtime.
  s = napi_wrap(env, instance, native, finalize, nullptr, nullptr);
  // Until napi_wrap succeeds no finalizer is attached, so on every error return wrap_with still
  // owns `native` and destroys it. After success the finalizer owns it, so a step that can fail
  // must not be added below.
  if (s != napi_ok) {
    return Error::from(s, backquoted("Failed to wrap native object of class ", id.type_name, ""));
  }
  return instance;
}

Result<napi_value> parent_object(napi_env env, napi_value child) {
  const napi_ref reader = environment().parent_of;
  if (reader == nullptr) {
    return Error(Status::GenericFailure, "The module was loaded without its package entry (lib/index.cjs)");
  }
  napi_value function = nullptr;
  napi_value undefined = nullptr;
  napi_value parent = nullptr;
  napi_status s = napi_get_reference_value(env, reader, &function);
  if (s == napi_ok) s = napi_get_undefined(env, &undefined);
  if (s == napi_ok) s = napi_call_function(env, undefined, function, 1, &child, &parent);
  if (s != napi_ok) return Error::from(s, "Failed to get reference value");
  return parent;
}

void report_external(napi_env env, std::int64_t bytes) noexcept {
  // Taking the ledger's amount here lets shared-block changes travel with the next report, even
  // when `bytes` is 0.
  bytes += environment().ledger->take();
  // The engine refuses single changes of a gigabyte or more.
  constexpr std::int64_t kStep = std::int64_t{1} << 29;
  while (bytes != 0) {
    // For example, 1342177280 bytes go as 536870912, 536870912 and 268435456; a negative total is
    // split the same way. The call's status is ignored and `bytes` shrinks regardless, so the loop
    // ends.
    const std::int64_t step = std::clamp(bytes, -kStep, kStep);
    std::int64_t total = 0;
    napi_adjust_external_memory(env, step, &total);
    bytes -= step;
  }
}

Result<void*> unwrap_checked(napi_env env, napi_value value, const ClassId& id,
                             std::string (*message)(const ClassId&)) {
  void* address = nullptr;
  const napi_status s = napi_unwrap(env, value, &address);
  if (s != napi_ok) return Error::from(s, message(id));
  const SlotHeader* entry = environment().pools.header_of(address);
  // napi_unwrap also succeeds on objects wrapped by other addons, hence the lookup before the
  // header is read. Classes are compared by the address of their ClassId, so equal names do not
  // match.
  if (entry == nullptr || entry->id != &id) return Error(Status::InvalidArg, message(id));
  return address;
}

Result<HeldObject> hold_parent(napi_env env, napi_value value, const ClassId& id) {
  const auto message = [&id] { return "Unwrap value [" + std::string(id.type_name) + "] from class Reference failed"; };
  void* address = nullptr;
  napi_status s = napi_unwrap(env, value, &address);
  if (s != napi_ok) return Error::from(s, message());
  const SlotHeader* entry = environment().pools.header_of(address);
  if (entry == nullptr) {
    return Error(Status::InvalidArg, "Class for Type " + hex_address(address) + " not found");
  }
  if (entry->id != &id) return Error(Status::InvalidArg, message());
  napi_ref reference = nullptr;
  // Taken after all the checks, and nothing between here and HeldObject adopting it can fail, so
  // no error path has a reference to delete.
  s = napi_create_reference(env, value, 1, &reference);
  if (s != napi_ok) return Error::from(s, "Failed to ref napi reference");
  return HeldObject(env, address, reference);
}

}  // namespace detail

}  // namespace tessaly::binding
