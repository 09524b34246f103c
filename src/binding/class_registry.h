// Class and export records, the process-wide registration table, and the per-thread binding state
// (class registry, native pools with each object's wrap entry, construction flag).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <node_api.h>

#include "binding/error.h"
#include "binding/native_pool.h"
#include "utils/memory/shared_bytes.h"

namespace tessaly::binding {

/// Identity of a native class: one object per class, compared by address.
struct ClassId {
  std::string_view js_name;    // "Project"
  std::string_view type_name;  // "tessaly::project::Project"
};

/// The ClassId of C, taken from C::kJsName and C::kTypeName.
template <class C>
inline constexpr ClassId class_id{C::kJsName, C::kTypeName};

enum class MemberKind { Method, Getter };

struct MemberRecord {
  const char* name;
  MemberKind kind;
  bool is_static;
  napi_callback callback;
};

struct ClassRecord {
  const ClassId* id;
  std::vector<MemberRecord> members;  // registration order
};

/// An exported value other than a class; `build` makes it for one environment.
struct ExportRecord {
  const char* name;
  Result<napi_value> (*build)(napi_env env);
};

/// Adds a class or an export to the process-wide table; called only during static initialisation.
void register_class(ClassRecord record);
void register_export(ExportRecord record);

/// Runs `visit` over the table under its read lock (module entries may run on several threads at once).
void for_each_export(void (*visit)(const ExportRecord&, void*), void* context);
void for_each_class(void (*visit)(const ClassRecord&, void*), void* context);

/// Binding state of the thread that runs one JavaScript environment.
struct ThreadState {
  /// JavaScript class -> strong reference to its constructor; a handful of entries, searched by identity.
  std::vector<std::pair<const ClassId*, napi_ref>> class_registry;
  /// The storage of every native object wrapped on this thread, each with its wrap entry (its class)
  /// right in front of it.
  NativePools pools;
  /// The Promise constructor as it was when the module was loaded, for the promises of the asynchronous
  /// calls: a script that replaces the global Promise later does not change what they return.
  napi_ref promise_constructor = nullptr;
  /// The one executor function those promises are made with, made on first use; while a promise is
  /// being made, `settlers` is the object that keeps its settling functions.
  napi_ref promise_executor = nullptr;
  /// The function that gives a new child instance a private field holding its parent's instance (see
  /// detail::link_parent), made when the module is loaded.
  napi_ref parent_link = nullptr;
  /// Weakened parent references released while the collector ran, deleted on the JavaScript thread at
  /// the next wrap or the next call that takes a parent.
  std::vector<napi_ref> released_weak_refs;
  bool torn_down = false;
  void* settlers = nullptr;
  /// Native memory shared between objects that this environment's engine is yet to be told of, or to
  /// be given back: shared blocks claimed here add their size, and freed ones, on any thread, take it away.
  std::shared_ptr<utils::memory::Ledger> ledger = std::make_shared<utils::memory::Ledger>();
  std::uint64_t registry_generation = 0;  // raised whenever a constructor reference is replaced
  bool constructing = false;
  bool cleanup_hook_added = false;

  /// The constructor reference of `id`, or null when the class is not registered on this thread.
  napi_ref constructor_of(const ClassId& id) const noexcept {
    for (const auto& [registered, reference] : class_registry) {
      if (registered == &id) return reference;
    }
    return nullptr;
  }
};

/// This thread's state, created on first use.
ThreadState& thread_state() noexcept;

/// Environment cleanup hook (`arg` is the napi_env). Runs while the environment is still whole, before
/// Node-API finalizes the objects that are left: deletes the constructor references, which nothing else
/// would free. The pools are left alone: every wrapped object left alive still gets its finalizer
/// during the teardown, which deletes the references its ParentRefs hold, in whatever order the
/// objects go.
void on_environment_teardown(void* arg);

}  // namespace tessaly::binding
