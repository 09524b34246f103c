// The module entry: sets every registered export and class on `exports`, once per environment.

#include <string>

#include <node_api.h>

#include "binding/callback.h"
#include "binding/class_registry.h"
#include "binding/json_to_js.h"
#include "utils/platform/host.h"

namespace tessaly::binding {
namespace {

struct EntryContext {
  napi_env env;
  napi_value exports;
  bool failed = false;
};

/// Gives `object` a private field holding `parent`: the base constructor returns the object it is
/// given, so the derived class's field is defined on that object. Private fields are not properties:
/// nothing a caller can list, read or replace.
constexpr char kParentLinkSource[] = R"js((function () {
  'use strict';
  class Base {
    constructor(object) {
      return object;
    }
  }
  class Link extends Base {
    #parent;
    constructor(object, parent) {
      super(object);
      this.#parent = parent;
    }
  }
  return function link(object, parent) {
    new Link(object, parent);
  };
})())js";

/// Makes this environment's link function (see link_parent); without it, children keep strong
/// references to their parents.
void prepare_parent_link(napi_env env) {
  auto& state = thread_state();
  napi_value source = nullptr;
  napi_value link = nullptr;
  napi_ref reference = nullptr;
  if (napi_create_string_utf8(env, kParentLinkSource, sizeof kParentLinkSource - 1, &source) == napi_ok &&
      napi_run_script(env, source, &link) == napi_ok && napi_create_reference(env, link, 1, &reference) == napi_ok) {
    if (state.parent_link != nullptr) napi_delete_reference(env, state.parent_link);
    state.parent_link = reference;
    return;
  }
  clear_pending_exception(env);
}

void set_export(const ExportRecord& record, void* raw) {
  auto& context = *static_cast<EntryContext*>(raw);
  if (context.failed) return;
  auto value = record.build(context.env);
  if (!value || napi_set_named_property(context.env, context.exports, record.name, *value) != napi_ok) {
    context.failed = true;
    napi_throw_error(context.env, nullptr, (std::string("Failed to register export `") + record.name + "`").c_str());
  }
}

void define_class(const ClassRecord& record, void* raw) {
  auto& context = *static_cast<EntryContext*>(raw);
  if (context.failed) return;
  const napi_env env = context.env;
  std::vector<napi_property_descriptor> descriptors;
  descriptors.reserve(record.members.size());
  for (const auto& member : record.members) {
    napi_property_descriptor d{};
    d.utf8name = member.name;
    if (member.kind == MemberKind::Getter) d.getter = member.callback;
    else d.method = member.callback;
    d.attributes = member.is_static
                       ? napi_static
                       : static_cast<napi_property_attributes>(napi_writable | napi_enumerable | napi_configurable);
    descriptors.push_back(d);
  }
  const std::string name(record.id->js_name);
  const std::string failure = "Failed to register class `" + name + "`";
  napi_value constructor = nullptr;
  if (napi_define_class(env, name.data(), name.size(), &default_constructor, nullptr, descriptors.size(),
                        descriptors.data(), &constructor) != napi_ok) {
    context.failed = true;
    napi_throw_error(env, nullptr, failure.c_str());
    return;
  }
  napi_ref reference = nullptr;
  if (napi_create_reference(env, constructor, 1, &reference) == napi_ok) {
    auto& registry = thread_state().class_registry;
    bool replaced = false;
    for (auto& [id, registered] : registry) {
      if (id != record.id) continue;
      // The module was set up again in this environment: the newer constructor wins.
      napi_delete_reference(env, registered);
      registered = reference;
      replaced = true;
      ++thread_state().registry_generation;
    }
    if (!replaced) registry.emplace_back(record.id, reference);
  }
  if (napi_set_named_property(env, context.exports, name.c_str(), constructor) != napi_ok) {
    context.failed = true;
    napi_throw_error(env, nullptr, failure.c_str());
  }
}

}  // namespace
}  // namespace tessaly::binding

// The Node-API version the module is built for, asked by the host before it calls the entry. Where the
// host offers node_api_post_finalizer, the module declares itself experimental: the host then runs
// finalizers of wrapped objects during the collection itself instead of queueing them for the next
// turn of the event loop, so a program that makes requests back to back without returning to the loop
// gets the native memory of the dropped objects back as the collector finds them. Every finalizer of
// the module only frees native memory, deletes references and adjusts the reported external memory,
// which the host allows during a collection. Hosts without that function keep the deferred finalizers
// of the version the module is built for.
EXTERN_C_START
NAPI_MODULE_EXPORT int32_t NODE_API_MODULE_GET_API_VERSION(void) {
  static const bool collects_synchronously = tessaly::utils::platform::host_exports("node_api_post_finalizer");
  return collects_synchronously ? NAPI_VERSION_EXPERIMENTAL : NAPI_VERSION;
}
NAPI_MODULE_EXPORT napi_value NAPI_MODULE_INITIALIZER(napi_env env, napi_value exports);
EXTERN_C_END

napi_value NAPI_MODULE_INITIALIZER(napi_env env, napi_value exports) {
  using namespace tessaly::binding;
  auto& state = thread_state();
  state.torn_down = false;
  if (!state.cleanup_hook_added) {
    if (napi_add_env_cleanup_hook(env, &on_environment_teardown, env) == napi_ok) state.cleanup_hook_added = true;
  }
  // The global Promise as it is when the module is loaded (a second load in the same environment takes it
  // again): replacing it later changes nothing for the module's promises.
  napi_value global = nullptr;
  napi_value promise = nullptr;
  napi_ref promise_ref = nullptr;
  if (napi_get_global(env, &global) == napi_ok &&
      napi_get_named_property(env, global, "Promise", &promise) == napi_ok &&
      napi_create_reference(env, promise, 1, &promise_ref) == napi_ok) {
    if (state.promise_constructor != nullptr) napi_delete_reference(env, state.promise_constructor);
    state.promise_constructor = promise_ref;
  }
  prepare_parent_link(env);
  prepare_json_builder(env);
  EntryContext context{env, exports};
  for_each_export(&set_export, &context);
  if (!context.failed) for_each_class(&define_class, &context);
  return context.failed ? nullptr : exports;
}
