/*
 * Holds one Environment per thread behind a thread-local pointer: it is created on first use, and
 * the last load to leave deletes it. Deleting the JavaScript references is a separate, earlier
 * step, because it needs a napi_env.
 */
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
  // The references are already deleted; this also forgets the element addresses and capacities
  // that belonged to those arrays.
  description_ops = {};
  description_numbers = {};
  settle_spent_ns = 0;
  settle_scheduled = false;
  cleanup_hook_added = false;
}

namespace {

thread_local Environment* current = nullptr;  // a plain pointer: nothing runs at thread exit

}  // namespace

Environment& environment() noexcept {
  if (current == nullptr) current = new Environment;
  return *current;
}

void enter_environment() noexcept { ++environment().loads; }

void leave_environment() noexcept {
  // With two loads, the first call leaves a count of 1 and returns; the second reaches 0 and
  // deletes.
  if (current == nullptr || --current->loads > 0) return;
  delete current;
  current = nullptr;
}

}  // namespace tessaly::binding
