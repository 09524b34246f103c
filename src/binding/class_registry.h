// Class and export records, the process-wide registration table, and the per-thread binding state
// (ClassRegistry, WrapTable, construction flag).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <node_api.h>

#include "binding/error.h"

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

/// Shared by a WrapTable entry and every ParentRef to the same JavaScript object; tells the ParentRefs
/// whether that object has been finalized, after which its wrap reference no longer exists.
struct ReleaseRecord {
  bool finalized = false;
};

struct WrapEntry {
  napi_ref wrap_ref = nullptr;                  // weak (count 0) unless ParentRefs raised it
  std::shared_ptr<ReleaseRecord> release;
  const ClassId* id = nullptr;
};

/// Binding state of the thread that runs one JavaScript environment.
struct ThreadState {
  std::unordered_map<std::string_view, napi_ref> class_registry;  // JS class name -> strong constructor ref
  std::unordered_map<void*, WrapEntry> wrap_table;                // native address -> wrap entry
  bool constructing = false;
  bool cleanup_hook_added = false;
};

/// This thread's state, created on first use.
ThreadState& thread_state() noexcept;

/// Environment cleanup hook (`arg` is the napi_env). Runs while the environment is still whole, before
/// Node-API finalizes the objects that are left: deletes the constructor references, which nothing else
/// would free. The WrapTable is left alone: every wrapped object left alive still gets its finalizer
/// during the teardown, which deletes its own wrap reference; a ParentRef whose parent went first sees
/// the parent's release record marked finalized and makes no reference call.
void on_environment_teardown(void* arg);

}  // namespace tessaly::binding
