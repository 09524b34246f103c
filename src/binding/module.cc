// The module entry: sets every registered export and class on `exports`, once per load, and the
// function by which the loader hands over the module's JavaScript half; the teardown of the environment.

#include <string>
#include <utility>
#include <vector>

#include <node_api.h>

#include "binding/async.h"
#include "binding/callback.h"
#include "binding/class_registry.h"
#include "binding/environment.h"
#include "utils/platform/host.h"

namespace tessaly::binding {
namespace {

/// Environment cleanup hook (`arg` is the napi_env). Runs while the environment is still whole, before
/// Node-API finalizes the objects that are left: calls still waiting for a batch to be queued (none
/// once every batch in flight has completed, which the host waits for before this hook) and calls of
/// completed batches still waiting for their turn to be settled are settled as cancelled, which frees
/// them, then every reference the environment holds is deleted.
void on_environment_teardown(void* arg) {
  const auto env = static_cast<napi_env>(arg);
  // Settling as cancelled makes error values: the hook runs outside any call, so with a scope of its own.
  napi_handle_scope scope = nullptr;
  const bool scoped = napi_open_handle_scope(env, &scope) == napi_ok;
  detail::Batch::drop_open(env);
  if (scoped) napi_close_handle_scope(env, scope);
  environment().release_references(env);
}

/// `__takeJavaScript(buildJsonValue, link, parentOf)`: the functions of lib/json_value_builder.cjs and
/// lib/parent_link.cjs, handed over by the loader right after it loads the module. Taken once per
/// environment: children linked by one `link` can only be read by its own `parentOf`, so a second
/// hand-over (the loader evaluated again) changes nothing.
napi_value take_javascript(napi_env env, napi_callback_info info) {
  return returned(env, guard([&]() -> Result<napi_value> {
                    std::size_t argc = 3;
                    napi_value argv[3] = {};
                    napi_status s = napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
                    if (s != napi_ok) return Error::from(s, "Failed to initialize napi function call.");
                    for (napi_value value : argv) {
                      napi_valuetype type = napi_undefined;
                      s = napi_typeof(env, value, &type);
                      if (s != napi_ok) return Error::from(s, "");
                      if (type != napi_function)
                        return Error(Status::FunctionExpected, "The module's JavaScript functions expected");
                    }
                    auto& state = environment();
                    napi_ref* slots[3] = {&state.build_json_value, &state.link_parent, &state.parent_of};
                    if (*slots[0] == nullptr) {
                      for (std::size_t i = 0; i < 3; ++i) {
                        s = napi_create_reference(env, argv[i], 1, slots[i]);
                        if (s != napi_ok) return Error::from(s, "Failed to ref napi reference");
                      }
                      // A new builder knows no key yet.
                      state.description.forget_keys();
                    }
                    return undefined_result(env);
                  }));
}

struct EntryContext {
  napi_env env;
  napi_value exports;
  bool failed = false;
};

void fail(EntryContext& context, std::string message) {
  context.failed = true;
  throw_error(context.env, Error::uncoded(std::move(message)));
}

void set_export(const ExportRecord& record, void* raw) {
  auto& context = *static_cast<EntryContext*>(raw);
  if (context.failed) return;
  auto value = record.build(context.env);
  if (!value || napi_set_named_property(context.env, context.exports, record.name, *value) != napi_ok) {
    fail(context, std::string("Failed to register export `") + record.name + "`");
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
    fail(context, failure);
    return;
  }
  napi_ref reference = nullptr;
  if (napi_create_reference(env, constructor, 1, &reference) == napi_ok) {
    auto& state = environment();
    bool replaced = false;
    for (auto& [id, registered] : state.constructors) {
      if (id != record.id) continue;
      // The module was set up again in this environment: the newer constructor wins.
      napi_delete_reference(env, registered);
      registered = reference;
      replaced = true;
      ++state.constructors_generation;
    }
    if (!replaced) state.constructors.emplace_back(record.id, reference);
  }
  if (napi_set_named_property(env, context.exports, name.c_str(), constructor) != napi_ok) fail(context, failure);
}

}  // namespace
}  // namespace tessaly::binding

// The Node-API version the module is built for, asked by the host before it calls the entry. Where the
// host offers node_api_post_finalizer, the module declares itself experimental: the host then runs
// finalizers of wrapped objects during the collection itself instead of queueing them for the next
// turn of the event loop, so a program that makes requests back to back without returning to the loop
// gets the native memory of the dropped objects back as the collector finds them. Every finalizer of
// the module only frees native memory and adjusts the reported external memory, which the host allows
// during a collection (detail::finalize). Hosts without that function keep the deferred finalizers of
// the version the module is built for. The one question the module asks of its host program.
EXTERN_C_START
NAPI_MODULE_EXPORT int32_t NODE_API_MODULE_GET_API_VERSION(void) {
  static const bool collects_synchronously = tessaly::utils::platform::host_exports("node_api_post_finalizer");
  return collects_synchronously ? NAPI_VERSION_EXPERIMENTAL : NAPI_VERSION;
}
NAPI_MODULE_EXPORT napi_value NAPI_MODULE_INITIALIZER(napi_env env, napi_value exports);
EXTERN_C_END

napi_value NAPI_MODULE_INITIALIZER(napi_env env, napi_value exports) {
  using namespace tessaly::binding;
  auto& state = environment();
  // This load's napi_env keeps the environment alive until its instance data is finalized.
  if (napi_set_instance_data(
          env, nullptr, [](napi_env, void*, void*) { leave_environment(); }, nullptr) == napi_ok) {
    enter_environment();
  }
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
  // setImmediate likewise: completed calls are settled in turns of the event loop through it.
  napi_value set_immediate = nullptr;
  napi_valuetype type = napi_undefined;
  napi_ref immediate_ref = nullptr;
  if (global != nullptr && napi_get_named_property(env, global, "setImmediate", &set_immediate) == napi_ok &&
      napi_typeof(env, set_immediate, &type) == napi_ok && type == napi_function &&
      napi_create_reference(env, set_immediate, 1, &immediate_ref) == napi_ok) {
    if (state.set_immediate != nullptr) napi_delete_reference(env, state.set_immediate);
    state.set_immediate = immediate_ref;
  }
  EntryContext context{env, exports};
  napi_value take = nullptr;
  if (napi_create_function(env, "__takeJavaScript", NAPI_AUTO_LENGTH, &take_javascript, nullptr, &take) != napi_ok ||
      napi_set_named_property(env, exports, "__takeJavaScript", take) != napi_ok) {
    fail(context, "Failed to register export `__takeJavaScript`");
  }
  if (!context.failed) for_each_export(&set_export, &context);
  if (!context.failed) for_each_class(&define_class, &context);
  return context.failed ? nullptr : exports;
}
