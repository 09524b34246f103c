#include "binding/class_registry.h"

#include <mutex>
#include <shared_mutex>

#include "binding/async.h"

namespace tessaly::binding {

namespace {

struct RegistrationTable {
  std::shared_mutex lock;
  std::vector<ClassRecord> classes;
  std::vector<ExportRecord> exports;
};

// Function-local so that registrations from other translation units' static initialisers find it built.
RegistrationTable& table() {
  static RegistrationTable instance;
  return instance;
}

}  // namespace

void register_class(ClassRecord record) {
  auto& t = table();
  std::unique_lock guard(t.lock);
  t.classes.push_back(std::move(record));
}

void register_export(ExportRecord record) {
  auto& t = table();
  std::unique_lock guard(t.lock);
  t.exports.push_back(record);
}

void for_each_export(void (*visit)(const ExportRecord&, void*), void* context) {
  auto& t = table();
  std::shared_lock guard(t.lock);
  for (const auto& record : t.exports) visit(record, context);
}

void for_each_class(void (*visit)(const ClassRecord&, void*), void* context) {
  auto& t = table();
  std::shared_lock guard(t.lock);
  for (const auto& record : t.classes) visit(record, context);
}

ThreadState& thread_state() noexcept {
  thread_local ThreadState state;
  return state;
}

void on_environment_teardown(void* arg) {
  const auto env = static_cast<napi_env>(arg);
  // Calls still waiting for a batch to be queued (none once every batch in flight has completed,
  // which the host waits for before this hook) are settled as cancelled, which frees them.
  detail::Batch::drop_open(env);
  auto& state = thread_state();
  for (auto& [id, reference] : state.class_registry) napi_delete_reference(env, reference);
  state.class_registry.clear();
  if (state.promise_constructor != nullptr) napi_delete_reference(env, state.promise_constructor);
  state.promise_constructor = nullptr;
  if (state.promise_executor != nullptr) napi_delete_reference(env, state.promise_executor);
  state.promise_executor = nullptr;
  if (state.parent_link != nullptr) napi_delete_reference(env, state.parent_link);
  state.parent_link = nullptr;
  RawParentRef::delete_released(env);
  state.torn_down = true;
  ++state.registry_generation;
  state.constructing = false;
  state.cleanup_hook_added = false;
}

}  // namespace tessaly::binding
