#include "binding/environment.h"

namespace tessaly::binding {

namespace {

void drop(napi_env env, napi_ref& reference) noexcept {
  if (reference != nullptr) napi_delete_reference(env, reference);
  reference = nullptr;
}

}  // namespace

void Environment::release_references(napi_env env) noexcept {
  for (auto& [id, reference] : constructors) napi_delete_reference(env, reference);
  constructors.clear();
  ++constructors_generation;
  constructing = false;
  for (napi_ref* reference :
       {&build_json_value, &link_parent, &parent_of, &description_ops.array, &description_numbers.array,
        &promise_constructor, &promise_executor, &set_immediate, &settle_more}) {
    drop(env, *reference);
  }
  description_ops = {};
  description_numbers = {};
  settle_spent_ns = 0;
  settle_scheduled = false;
  cleanup_hook_added = false;
}

Environment& environment() noexcept {
  thread_local Environment state;
  return state;
}

}  // namespace tessaly::binding
