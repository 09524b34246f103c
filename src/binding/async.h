// The entry of every promise-returning static method. On the JavaScript thread it converts the arguments
// exactly as a synchronous entry does and asks the operation for a job; the job's work runs on a thread
// of the libuv pool (napi_create_async_work), and its result is made into JavaScript values back on the
// JavaScript thread, where the promise is settled.
//
// A job is any movable type with
//   void run();   // on the pool: plain values only, no Node-API call, no JavaScript value
//   R finish();   // on the JavaScript thread; R is converted like a synchronous result (void: undefined)
// The job holds what the work reads as its own copy, taken when the call was made, and the instance its
// results are made from (ParentRef); both are released on the JavaScript thread, when the call completes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <node_api.h>

#include "binding/callback.h"
#include "binding/error.h"
#include "binding/results.h"
#include "binding/wrap.h"
#include "utils/reload/reload_order.h"

namespace tessaly::binding {

/// An argument that is borrowed like `C&` (same conversion, same failure message) and kept alive, with
/// a reference of its own, until the call completes: for an operation that changes the object when its
/// work is done.
template <class C>
class Kept {
 public:
  explicit Kept(HeldObject held) noexcept : held_(std::move(held)) {}
  Node<C>& get() const noexcept { return *static_cast<Node<C>*>(held_.native()); }
  const C& value() const noexcept { return get().value; }

 private:
  HeldObject held_;
};

template <NativeClass C>
struct Arg<Kept<C>> {
  using Stored = Kept<C>;
  static Result<Stored> from(napi_env env, napi_value v) {
    TRY(Node<C> * node, unwrap_borrowed<C>(env, v));
    napi_ref ref = nullptr;
    const napi_status s = napi_create_reference(env, v, 1, &ref);
    if (s != napi_ok) return Error::from(s, "Failed to ref napi reference");
    return Kept<C>(HeldObject(env, node, ref));
  }
  static Kept<C>&& pass(Stored& s) { return std::move(s); }
};

namespace detail {

/// The two functions that settle one promise, held by references of their own. Unlike a napi_deferred,
/// a reference can be deleted whether or not JavaScript can still run, so a call that completes while
/// its environment is torn down (a terminated worker) leaves nothing behind.
class Settlers {
 public:
  Settlers() = default;
  Settlers(const Settlers&) = delete;
  Settlers& operator=(const Settlers&) = delete;
  ~Settlers() { release(); }

  /// A new promise made with the Promise constructor taken at load, whose settling functions this holds.
  [[nodiscard]] Result<napi_value> make_promise(napi_env env);
  /// Resolves (or rejects) the promise with `value`, then lets go of both functions. Once only.
  void settle(bool resolved, napi_value value);

 private:
  static napi_value capture(napi_env env, napi_callback_info info);
  void release() noexcept;

  napi_env env_ = nullptr;
  napi_ref resolve_ = nullptr;
  napi_ref reject_ = nullptr;
};

/// One call in flight, whatever its job: its work runs on a pool thread, then it completes on the
/// JavaScript thread, where its result is made and its promise settled.
class PendingCall {
 public:
  PendingCall() = default;
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  virtual ~PendingCall() = default;

  /// On a pool thread: the job's work; never throws (a failure is kept for complete()).
  virtual void run() noexcept = 0;
  /// On the JavaScript thread: settles the promise with the result or with the work's failure; when the
  /// work did not run (`status` is not napi_ok), with an error of `status` and `reason`.
  virtual void complete(napi_env env, napi_status status, const char* reason) noexcept = 0;

  Settlers settlers;
};

/// Calls whose work runs one after the other on one pool thread, as one work item, and that complete
/// together, so that many small calls made in a row (a findAllAsync per file of a directory, or of a
/// workspace) share a few work items instead of paying for one each: queueing a work item, waking a
/// pool thread and coming back to the JavaScript thread cost more than a small call's whole work.
///
/// Which calls share one: a call's batch is queued at once while fewer than kEager batches of this
/// thread are queued or running, so that a call made alone starts at once. Beyond that, calls join the
/// open batch, which is queued when it holds kBudget of cost, or when one of the batches in flight
/// completes (on the JavaScript thread, so an open batch always has a completion coming that queues
/// it). Calls are added and batches queued on the JavaScript thread only; once queued, a batch's calls
/// belong to the pool thread that runs them until the completion. Owned by its work item from the
/// moment it is queued until its completion has run.
class Batch {
 public:
  /// The cost one batch holds at most: a quarter of a megabyte of text to search (what a pool thread
  /// gets through in under a millisecond).
  static constexpr std::size_t kBudget = std::size_t{256} << 10;
  /// Batches in flight below which a call's batch is queued at once (libuv's default number of pool
  /// threads).
  static constexpr std::size_t kEager = 4;

  /// Adds `call`, which costs `cost` (kBudget or more: it never shares), to the open batch or to a new
  /// one, and queues what is due. A batch that cannot be queued has its calls' promises rejected with
  /// the failure.
  static void add(napi_env env, std::unique_ptr<PendingCall> call, std::size_t cost);
  /// Settles the calls of the open batch, if any, and of the completed batches still waiting to be
  /// settled, as cancelled: for the teardown of the environment.
  static void drop_open(napi_env env) noexcept;

  /// The settling time one turn of the event loop gives completed calls: what is left then is settled
  /// in the next turns, so that a program that asks for thousands of results at once (Promise.all over
  /// a workspace's files) keeps its event loop turning while they arrive.
  static constexpr std::int64_t kTurnBudgetNs = 4'000'000;

 private:
  /// Queues `batch`, or settles its calls with the failure.
  static void queue(napi_env env, std::unique_ptr<Batch> batch);
  static void execute(napi_env env, void* data);
  static void complete(napi_env env, napi_status status, void* data);
  /// Settles the calls of the completed batches, oldest first, until this turn's budget is spent; then
  /// schedules an immediate that starts the next turn's budget and settles more.
  static void settle_completed(napi_env env) noexcept;
  static napi_value settle_next_turn(napi_env env, napi_callback_info info);
  static void schedule_next_turn(napi_env env) noexcept;
  /// Settles every call not settled yet, in the order they were made, and frees each (with what its job
  /// holds).
  void settle_all(napi_env env, napi_status status, const char* reason) noexcept;

  napi_async_work work_ = nullptr;
  std::size_t cost_ = 0;
  std::vector<std::unique_ptr<PendingCall>> calls_;
  std::size_t settled_ = 0;  // calls_[0, settled_) are settled and freed
};

template <class Job>
class AsyncCall final : public PendingCall {
 public:
  explicit AsyncCall(Job&& j) : job_(std::move(j)) {}

  void run() noexcept override {
    auto ran = guard([this]() -> Result<void> {
      job_.run();
      return {};
    });
    if (!ran) failure_.emplace(std::move(ran).error());
  }

  void complete(napi_env env, napi_status status, const char* reason) noexcept override {
    // Not run (the environment is going away): the promise is settled all the same, which frees it.
    auto result = status == napi_ok ? finish(env) : Result<napi_value>(Error::from(status, reason));
    if (result) {
      settlers.settle(true, *result);
    } else {
      settlers.settle(false, error_value(env, result.error()));
    }
  }

  /// What the job's work costs, for batching (see Batch); a job without cost() never shares its work item.
  std::size_t cost() const noexcept {
    if constexpr (requires(const Job& j) { j.cost(); }) return job_.cost();
    else return Batch::kBudget;
  }

 private:
  Result<napi_value> finish(napi_env env) noexcept {
    if (failure_) return *std::move(failure_);
    return guard([this, env]() -> Result<napi_value> {
      if constexpr (std::is_void_v<decltype(job_.finish())>) {
        job_.finish();
        return undefined_result(env);
      } else {
        return to_js(env, job_.finish());
      }
    });
  }

  Job job_;
  std::optional<Error> failure_;  // an exception thrown by run()
};

/// Converts the arguments, makes the job and queues it. An argument failure rejects the promise.
template <auto Fn>
Result<napi_value> start(napi_env env, napi_callback_info info) {
  using Sig = Signature<decltype(Fn), false>;
  using Params = typename Sig::Params;
  using Job = typename Sig::Return;
  constexpr std::size_t Slots = arity_of<Fn, false>;

  napi_value argv[Slots > 0 ? Slots : 1] = {};
  std::size_t argc = Slots;
  napi_status s = napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  if (s != napi_ok) return Error::from(s, "Failed to initialize napi function call.");
  Settlers rejecter;  // settles the promise when no call is made
  Error failure;
  std::unique_ptr<AsyncCall<Job>> call;
  {
    typename StoredTuple<Params>::type stored;
    auto converted = convert_arguments<Params>(env, argv, stored);
    if (converted) {
      call = std::make_unique<AsyncCall<Job>>(detail::call<Fn, false>(
          static_cast<void*>(nullptr), stored, std::make_index_sequence<std::tuple_size_v<Params>>{}));
    } else {
      failure = std::move(converted).error();
    }
  }
  // A JavaScript exception raised while converting stays pending until it is taken for the rejection,
  // so it is taken first, before the promise is made.
  napi_value argument_error = call ? nullptr : error_value(env, failure);
  Settlers& settlers = call ? call->settlers : rejecter;
  TRY(napi_value promise, settlers.make_promise(env));
  if (!call) {
    rejecter.settle(false, argument_error);
    return promise;
  }
  const std::size_t cost = call->cost();
  Batch::add(env, std::move(call), cost);
  return promise;
}

}  // namespace detail

/// The napi_callback of asynchronous operation Fn.
template <auto Fn>
napi_value async_entry(napi_env env, napi_callback_info info) {
  return returned(env, guard([&] { return detail::start<Fn>(env, info); }));
}

// ---- Jobs ----------------------------------------------------------------------------------------

/// A job making instances of C from `input`, a copy of what the work reads, taken from the parent when
/// the call was made: a reload of the parent while the work runs does not change the result. `parent`,
/// the instance the call took, is held until the call completes, when the results are linked to it.
template <class C, class Input, auto Work>
class ChildJob {
 public:
  using Parent = ParentOf<C>;
  ChildJob(Input input, ParentRef<Parent> parent) : input_(std::move(input)), parent_(std::move(parent)) {}

  void run() { output_ = Work(input_); }
  auto finish() { return attach<C>(std::move(parent_), std::move(output_)); }

 private:
  using Output = std::remove_cvref_t<decltype(Work(std::declval<const Input&>()))>;
  Input input_;
  ParentRef<Parent> parent_;
  Output output_{};
};

/// A job reloading an instance of C: Read(input) on the pool, Apply(value, fresh, ticket) back on the
/// JavaScript thread, where the instance, kept alive meanwhile, is updated. `ticket` is the reload's
/// place among the reloads of the instance (utils::reload::ReloadOrder), taken when the call was made:
/// by it Apply leaves the instance as it is when a reload begun later has been applied already.
template <class C, class Input, auto Read, auto Apply>
class UpdateJob {
 public:
  UpdateJob(Kept<C> target, Input input, utils::reload::Ticket ticket)
      : target_(std::move(target)), input_(std::move(input)), ticket_(ticket) {}

  void run() { fresh_ = Read(input_); }
  void finish() {
    Apply(target_.get().value, std::move(fresh_), ticket_);
    claim_shared(target_.get().value);
  }

 private:
  Kept<C> target_;
  Input input_;
  utils::reload::Ticket ticket_;
  std::remove_cvref_t<decltype(Read(std::declval<const Input&>()))> fresh_{};
};

/// A static method returning a promise: Fn takes the converted arguments and returns the job.
template <auto Fn>
constexpr MemberRecord async_static_method(const char* name) {
  return {name, MemberKind::Method, true, &async_entry<Fn>};
}

}  // namespace tessaly::binding
