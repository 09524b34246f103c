#include "binding/wrap.h"

#include <cstdint>
#include <cstdio>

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
  std::snprintf(buffer, sizeof buffer, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return buffer;
}

}  // namespace

napi_value default_constructor(napi_env env, napi_callback_info /*info*/) {
  if (!thread_state().constructing) {
    napi_throw_error(env, nullptr, "Class contains no `constructor`, can not new it!");
  }
  return nullptr;
}

namespace detail {

std::string receiver_message(const ClassId& id) {
  return backquoted("Failed to unwrap exclusive reference of ", id.js_name, " type from napi value");
}

std::string borrowed_message(const ClassId& id) {
  return backquoted("Failed to recover ", id.js_name, " type from napi value");
}

Result<napi_value> wrap_raw(napi_env env, const ClassId& id, void* native, napi_finalize finalize) {
  auto& state = thread_state();
  const auto registered = state.class_registry.find(id.js_name);
  if (registered == state.class_registry.end()) {
    return Error(Status::InvalidArg,
                 backquoted("Failed to get constructor of class ", id.js_name,
                            " while converting a native object into a JavaScript value"));
  }
  napi_value constructor = nullptr;
  napi_status s = napi_get_reference_value(env, registered->second, &constructor);
  if (s != napi_ok || constructor == nullptr) {
    return Error::from(s == napi_ok ? napi_generic_failure : s,
                       backquoted("Failed to get constructor reference of class ", id.type_name, ""));
  }
  napi_value instance = nullptr;
  state.constructing = true;
  s = napi_new_instance(env, constructor, 0, nullptr, &instance);
  state.constructing = false;
  if (s != napi_ok) {
    return Error::from(s, backquoted("Failed to construct class ", id.type_name, ""));
  }
  napi_ref wrap_ref = nullptr;
  s = napi_wrap(env, instance, native, finalize, nullptr, &wrap_ref);
  if (s != napi_ok) {
    return Error::from(s, backquoted("Failed to wrap native object of class ", id.type_name, ""));
  }
  WrapEntry entry{wrap_ref, std::make_shared<ReleaseRecord>(), &id};
  auto [slot, inserted] = state.wrap_table.try_emplace(native, std::move(entry));
  if (!inserted) {
    // A stale entry for a reused address: give back its share and drop its reference.
    WrapEntry stale = std::move(slot->second);
    slot->second = WrapEntry{wrap_ref, std::make_shared<ReleaseRecord>(), &id};
    stale.release->finalized = true;
    napi_delete_reference(env, stale.wrap_ref);
  }
  return instance;
}

void forget_wrap(napi_env env, void* native) noexcept {
  auto& state = thread_state();
  const auto found = state.wrap_table.find(native);
  if (found == state.wrap_table.end()) return;
  WrapEntry entry = std::move(found->second);
  state.wrap_table.erase(found);
  entry.release->finalized = true;
  napi_delete_reference(env, entry.wrap_ref);
}

Result<void*> unwrap_checked(napi_env env, napi_value value, const ClassId& id,
                             std::string (*message)(const ClassId&)) {
  void* address = nullptr;
  const napi_status s = napi_unwrap(env, value, &address);
  if (s != napi_ok) return Error::from(s, message(id));
  const auto& table = thread_state().wrap_table;
  const auto found = table.find(address);
  if (found == table.end() || found->second.id != &id) return Error(Status::InvalidArg, message(id));
  return address;
}

Result<RawParentRef> take_parent_ref(napi_env env, napi_value value, const ClassId& id) {
  const std::string message = "Unwrap value [" + std::string(id.type_name) + "] from class Reference failed";
  void* address = nullptr;
  napi_status s = napi_unwrap(env, value, &address);
  if (s != napi_ok) return Error::from(s, message);
  const auto& table = thread_state().wrap_table;
  const auto found = table.find(address);
  if (found == table.end()) {
    return Error(Status::InvalidArg, "Class for Type " + hex_address(address) + " not found");
  }
  if (found->second.id != &id) return Error(Status::InvalidArg, message);
  s = napi_reference_ref(env, found->second.wrap_ref, nullptr);
  if (s != napi_ok) return Error::from(s, "Failed to ref napi reference");
  return RawParentRef(address, found->second.wrap_ref, env, found->second.release);
}

}  // namespace detail

}  // namespace tessaly::binding
