// Environment: everything the module keeps for one JavaScript environment, in one struct with one
// teardown (module.cc's cleanup hook).
//
// Why it belongs to the thread and not to napi_set_instance_data: Node.js runs every JavaScript
// environment (the main one, each worker) on a thread of its own, and gives every load of this module
// in one environment a napi_env of its own (process.dlopen of the same file again); instance data would
// be per load. Kept per thread, every load of one environment shares it: the constructors of the latest
// load serve all of them, and each recognises the objects the others made (tests/js/76, "a constructor
// set up anew while an array is converted"). Only that environment's thread ever touches it.
//
// It lives as long as the loads of its environment: each load (a napi_env) counts itself in and counts
// itself out in its instance data's finalizer, which the host runs at the very end of that napi_env's
// teardown, after the finalizers of its objects; the last one out deletes it. Not a thread_local object
// with a destructor: on Windows such destructors of a DLL run while the system's loader lock is held,
// and a worker whose thread ends that way never finished exiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include <node_api.h>

#include "binding/class_registry.h"
#include "binding/json_description.h"
#include "binding/native_pool.h"
#include "utils/memory/shared_bytes.h"

namespace tessaly::binding {

namespace detail {
class Batch;
}

/// A typed array kept from one JSON conversion to the next, with the address of its elements.
struct KeptArray {
  napi_ref array = nullptr;
  void* data = nullptr;
  std::size_t capacity = 0;
};

struct Environment {
  // ---- Classes and their objects
  /// JavaScript class -> strong reference to its constructor; a handful of entries, searched by identity.
  std::vector<std::pair<const ClassId*, napi_ref>> constructors;
  std::uint64_t constructors_generation = 0;  // raised whenever a constructor reference is replaced
  /// Set while the module itself makes an instance: the constructors refuse `new` from JavaScript.
  bool constructing = false;
  /// The storage of every native object wrapped here, each with its wrap entry (its class) in front of it.
  NativePools pools;
  /// Native memory shared between objects that this environment's engine is yet to be told of, or to be
  /// given back: shared blocks claimed here add their size, and freed ones, on any thread, take it away.
  std::shared_ptr<utils::memory::Ledger> ledger = std::make_shared<utils::memory::Ledger>();

  // ---- The functions of lib/ the loader hands over once (lib/index.cjs; see module.cc)
  napi_ref build_json_value = nullptr;  // lib/json_value_builder.cjs
  napi_ref link_parent = nullptr;       // lib/parent_link.cjs: link(child, parent)
  napi_ref parent_of = nullptr;         // lib/parent_link.cjs: parentOf(child)

  // ---- JSON conversions (json_to_js.cc)
  JsonDescription description;
  KeptArray description_ops;      // Uint32Array
  KeptArray description_numbers;  // Float64Array
  std::vector<napi_value> builder_arguments;
  /// The builder runs: a conversion that JavaScript it calls asks for is made directly.
  bool building_json = false;

  // ---- Promises of the asynchronous calls (async.cc)
  /// The Promise constructor as it was when the module was loaded: a script that replaces the global
  /// Promise later does not change what the asynchronous calls return.
  napi_ref promise_constructor = nullptr;
  /// The one executor function the promises are made with, made on first use; while a promise is being
  /// made, `settlers` is the object that keeps its settling functions.
  napi_ref promise_executor = nullptr;
  void* settlers = nullptr;
  /// Not queued yet: calls may join it.
  detail::Batch* open_batch = nullptr;
  std::size_t batches_in_flight = 0;  // queued, not completed
  /// Completed batches whose calls are still to be settled, oldest first (owned here; see Batch).
  std::deque<detail::Batch*> completed;
  /// Settling time spent in this turn of the event loop, and whether the immediate that ends the turn
  /// (and settles what is left) is scheduled.
  std::int64_t settle_spent_ns = 0;
  bool settle_scheduled = false;
  bool settling = false;
  /// The global setImmediate as it was when the module was loaded, and the function it is given.
  napi_ref set_immediate = nullptr;
  napi_ref settle_more = nullptr;

  bool cleanup_hook_added = false;
  std::size_t loads = 0;  // napi_envs of this environment whose instance data is not finalized yet

  /// The constructor reference of `id`, or null when the class is not registered here.
  napi_ref constructor_of(const ClassId& id) const noexcept {
    for (const auto& [registered, reference] : constructors) {
      if (registered == &id) return reference;
    }
    return nullptr;
  }

  /// Deletes every reference held here, which nothing else would free; for the teardown, while the
  /// environment is still whole. The pools are left alone: every object still alive gets its finalizer
  /// during the teardown.
  void release_references(napi_env env) noexcept;
};

/// The environment of this thread, created on first use.
Environment& environment() noexcept;

/// A load of the module in this thread's environment begins (at its registration) or ends (when the
/// instance data of its napi_env is finalized); the end of the last deletes the environment.
void enter_environment() noexcept;
void leave_environment() noexcept;

}  // namespace tessaly::binding
