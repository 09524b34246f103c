// The entry of every promise-returning static method. On the JavaScript thread it converts the arguments
// exactly as a synchronous entry does and asks the operation for a job; the job's work runs on a thread
// of the libuv pool (napi_create_async_work), and its result is made into JavaScript values back on the
// JavaScript thread, where the promise is settled.
//
// A job is any movable type with
//   void run();   // on the pool: plain values only, no Node-API call, no JavaScript value
//   R finish();   // on the JavaScript thread; R is converted like a synchronous result (void: undefined)
// The job holds what the work reads as its own copy, taken when the call was made, and the ParentRefs its
// results will keep; both are released on the JavaScript thread, when the call completes.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include <node_api.h>

#include "binding/callback.h"
#include "binding/error.h"
#include "binding/results.h"
#include "binding/wrap.h"

namespace tessaly::binding {

/// An argument that is borrowed like `C&` (same conversion, same failure message) and kept alive, with
/// a reference of its own, until the call completes: for an operation that changes the object when its
/// work is done.
template <class C>
class Kept {
 public:
  Kept(napi_env env, Node<C>* node, napi_ref ref) noexcept : env_(env), node_(node), ref_(ref) {}
  Kept(Kept&& other) noexcept
      : env_(other.env_), node_(std::exchange(other.node_, nullptr)), ref_(std::exchange(other.ref_, nullptr)) {}
  Kept& operator=(Kept&&) = delete;
  ~Kept() {
    if (ref_ != nullptr) napi_delete_reference(env_, ref_);
  }
  Node<C>& get() const noexcept { return *node_; }
  const C& value() const noexcept { return node_->value; }

 private:
  napi_env env_;
  Node<C>* node_;
  napi_ref ref_;
};

template <NativeClass C>
struct Arg<Kept<C>> {
  using Stored = Kept<C>;
  static Result<Stored> from(napi_env env, napi_value v) {
    TRY(Node<C> * node, unwrap_borrowed<C>(env, v));
    napi_ref ref = nullptr;
    const napi_status s = napi_create_reference(env, v, 1, &ref);
    if (s != napi_ok) return Error::from(s, "Failed to ref napi reference");
    return Kept<C>(env, node, ref);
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

/// One call in flight: its job, its promise and its work item. Owned by the work item from the moment
/// the work is queued until the completion has run.
template <class Job>
struct AsyncCall {
  explicit AsyncCall(Job&& j) : job(std::move(j)) {}
  Job job;
  Settlers settlers;
  napi_async_work work = nullptr;
  std::optional<Error> failure;  // an exception thrown by run()
};

template <class Job>
void execute_job(napi_env /*env*/, void* data) {
  auto* call = static_cast<AsyncCall<Job>*>(data);
  try {
    call->job.run();
  } catch (const std::bad_alloc&) {
    call->failure.emplace(Status::GenericFailure, "Out of memory");
  } catch (const std::exception& e) {
    call->failure.emplace(Status::GenericFailure, e.what());
  } catch (...) {
    call->failure.emplace(Status::GenericFailure, "Unknown native failure");
  }
}

template <class Job>
Result<napi_value> finish_job(napi_env env, AsyncCall<Job>& call) {
  if (call.failure) return *std::move(call.failure);
  try {
    if constexpr (std::is_void_v<decltype(call.job.finish())>) {
      call.job.finish();
      return undefined_result(env);
    } else {
      return to_js(env, call.job.finish());
    }
  } catch (const std::bad_alloc&) {
    return Error(Status::GenericFailure, "Out of memory");
  } catch (const std::exception& e) {
    return Error(Status::GenericFailure, e.what());
  }
}

/// Back on the JavaScript thread: the results are made and the promise settled; the job (and the
/// ParentRefs it holds) is freed here.
template <class Job>
void complete_job(napi_env env, napi_status status, void* data) {
  std::unique_ptr<AsyncCall<Job>> call(static_cast<AsyncCall<Job>*>(data));
  napi_delete_async_work(env, call->work);
  // Not run (the environment is going away): the promise is settled all the same, which frees it.
  auto result = status == napi_ok ? finish_job(env, *call) : Result<napi_value>(Error::from(status, "Cancelled"));
  if (result) {
    call->settlers.settle(true, *result);
  } else {
    call->settlers.settle(false, error_value(env, result.error()));
  }
}

/// Converts the arguments, makes the job and queues it. An argument failure rejects the promise.
template <auto Fn, std::size_t Slots>
Result<napi_value> start(napi_env env, napi_callback_info info) {
  using Sig = Signature<decltype(Fn), false>;
  using Params = typename Sig::Params;
  using Job = typename Sig::Return;
  static_assert(std::tuple_size_v<Params> <= Slots, "every parameter needs an argument slot");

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
  if (call) {
    napi_value name = nullptr;
    s = napi_create_string_utf8(env, "tessaly", NAPI_AUTO_LENGTH, &name);
    if (s == napi_ok) {
      s = napi_create_async_work(env, nullptr, name, &execute_job<Job>, &complete_job<Job>, call.get(), &call->work);
    }
    if (s == napi_ok) {
      s = napi_queue_async_work(env, call->work);
      if (s != napi_ok) napi_delete_async_work(env, call->work);
    }
    if (s == napi_ok) {
      call.release();  // owned by the work item until complete_job
      return promise;
    }
    // The promise made for the call is dropped with it; the failure is thrown instead.
    return Error::from(s, "Failed to queue asynchronous work");
  }
  rejecter.settle(false, argument_error);
  return promise;
}

}  // namespace detail

/// The napi_callback of asynchronous operation Fn with `Slots` fetched argument slots.
template <auto Fn, std::size_t Slots>
napi_value async_entry(napi_env env, napi_callback_info info) {
  try {
    auto result = detail::start<Fn, Slots>(env, info);
    if (result) return *result;
    throw_error(env, std::move(result).error());
  } catch (const std::bad_alloc&) {
    throw_error(env, Error(Status::GenericFailure, "Out of memory"));
  } catch (const std::exception& e) {
    throw_error(env, Error(Status::GenericFailure, e.what()));
  }
  return nullptr;
}

// ---- Jobs ----------------------------------------------------------------------------------------

/// A job making instances of C from `input`, a copy of what the work reads, taken from the parent when
/// the call was made: a reload of the parent while the work runs does not change the result. The
/// results keep `parent`, the ParentRef the call took.
template <class C, class Input, auto Work>
class ChildJob {
 public:
  using Parent = typename ParentOf<C>::type;
  ChildJob(Input input, ParentRef<Parent> parent) : input_(std::move(input)), parent_(std::move(parent)) {}

  void run() { output_ = Work(input_); }
  auto finish() {
    if constexpr (std::is_same_v<Output, std::vector<C>>) return attach(parent_, std::move(output_));
    else return attach<C>(std::move(parent_), std::move(output_));
  }

 private:
  using Output = std::remove_cvref_t<decltype(Work(std::declval<const Input&>()))>;
  Input input_;
  ParentRef<Parent> parent_;
  Output output_{};
};

/// A job changing an instance of C: Read(input) on the pool, Apply(value, fresh) back on the JavaScript
/// thread, where the instance, kept alive meanwhile, is updated.
template <class C, class Input, auto Read, auto Apply>
class UpdateJob {
 public:
  UpdateJob(Kept<C> target, Input input) : target_(std::move(target)), input_(std::move(input)) {}

  void run() { fresh_ = Read(input_); }
  void finish() { Apply(target_.get().value, std::move(fresh_)); }

 private:
  Kept<C> target_;
  Input input_;
  std::remove_cvref_t<decltype(Read(std::declval<const Input&>()))> fresh_{};
};

/// A static method returning a promise: Fn takes the converted arguments and returns the job.
template <auto Fn, std::size_t Slots = arity_of<Fn, false>>
constexpr MemberRecord async_static_method(const char* name) {
  return {name, MemberKind::Method, true, &async_entry<Fn, Slots>};
}

}  // namespace tessaly::binding
