#include "binding/async.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace tessaly::binding::detail {

napi_value Settlers::capture(napi_env env, napi_callback_info info) {
  std::size_t argc = 2;
  napi_value argv[2] = {};
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) != napi_ok || argc < 2) return nullptr;
  // The executor is shared; the promise being made is the one whose Settlers the thread names. Called
  // in any other way (it is never handed out), it does nothing.
  auto* self = static_cast<Settlers*>(std::exchange(environment().settlers, nullptr));
  if (self == nullptr || self->resolve_ != nullptr) return nullptr;
  if (napi_create_reference(env, argv[0], 1, &self->resolve_) != napi_ok) return nullptr;
  if (napi_create_reference(env, argv[1], 1, &self->reject_) != napi_ok) self->release();
  return nullptr;
}

Result<napi_value> Settlers::make_promise(napi_env env) {
  env_ = env;
  const napi_ref constructor_ref = environment().promise_constructor;
  if (constructor_ref == nullptr) return Error(Status::GenericFailure, "Failed to create a promise");
  napi_value constructor = nullptr;
  napi_status s = napi_get_reference_value(env, constructor_ref, &constructor);
  if (s != napi_ok || constructor == nullptr) return Error::from(s, "Failed to create a promise");
  // One executor for every promise, made once per environment: making a function per call costs more
  // than the rest of the call's set-up.
  auto& state = environment();
  napi_value executor = nullptr;
  if (state.promise_executor != nullptr) s = napi_get_reference_value(env, state.promise_executor, &executor);
  if (executor == nullptr) {
    s = napi_create_function(env, "executor", NAPI_AUTO_LENGTH, &Settlers::capture, nullptr, &executor);
    if (s != napi_ok) return Error::from(s, "Failed to create a promise");
    napi_ref reference = nullptr;
    if (napi_create_reference(env, executor, 1, &reference) == napi_ok) {
      if (state.promise_executor != nullptr) napi_delete_reference(env, state.promise_executor);
      state.promise_executor = reference;
    }
  }
  napi_value promise = nullptr;
  state.settlers = this;
  s = napi_new_instance(env, constructor, 1, &executor, &promise);
  state.settlers = nullptr;
  if (s != napi_ok) return Error::from(s, "Failed to create a promise");
  if (resolve_ == nullptr || reject_ == nullptr) return Error(Status::GenericFailure, "Failed to create a promise");
  return promise;
}

void Settlers::settle(bool resolved, napi_value value) {
  napi_value function = nullptr;
  if (napi_get_reference_value(env_, resolved ? resolve_ : reject_, &function) == napi_ok && function != nullptr) {
    napi_value undefined = nullptr;
    napi_get_undefined(env_, &undefined);
    if (value == nullptr) value = undefined;
    // Settling runs no script of the caller's synchronously; it fails only while the environment is torn
    // down, when nobody is left to see the promise.
    napi_call_function(env_, undefined, function, 1, &value, nullptr);
  }
  release();
}

void Batch::add(napi_env env, std::unique_ptr<PendingCall> call, std::size_t cost) {
  auto& state = environment();
  if (state.open_batch != nullptr && state.open_batch->cost_ + std::min(cost, kBudget) > kBudget) {
    queue(env, std::unique_ptr<Batch>(std::exchange(state.open_batch, nullptr)));
  }
  if (state.open_batch == nullptr) state.open_batch = new Batch;
  state.open_batch->calls_.push_back(std::move(call));
  state.open_batch->cost_ += std::min(cost, kBudget);
  if (state.open_batch->cost_ >= kBudget || state.batches_in_flight < kEager) {
    queue(env, std::unique_ptr<Batch>(std::exchange(state.open_batch, nullptr)));
  }
}

void Batch::drop_open(napi_env env) noexcept {
  auto& state = environment();
  std::unique_ptr<Batch> open(std::exchange(state.open_batch, nullptr));
  if (open) open->settle_all(env, napi_cancelled, "Cancelled");
  while (!state.completed.empty()) {
    std::unique_ptr<Batch> batch(state.completed.front());
    state.completed.pop_front();
    batch->settle_all(env, napi_cancelled, "Cancelled");
  }
}

void Batch::queue(napi_env env, std::unique_ptr<Batch> batch) {
  napi_value name = nullptr;
  napi_status s = napi_create_string_utf8(env, "tessaly", NAPI_AUTO_LENGTH, &name);
  if (s == napi_ok) s = napi_create_async_work(env, nullptr, name, &execute, &complete, batch.get(), &batch->work_);
  if (s == napi_ok) {
    s = napi_queue_async_work(env, batch->work_);
    if (s != napi_ok) napi_delete_async_work(env, batch->work_);
  }
  if (s != napi_ok) {
    batch->settle_all(env, s, "Failed to queue asynchronous work");
    return;
  }
  ++environment().batches_in_flight;
  batch.release();  // owned by the work item until complete()
}

void Batch::execute(napi_env /*env*/, void* data) {
  for (const auto& call : static_cast<Batch*>(data)->calls_) call->run();
}

void Batch::complete(napi_env env, napi_status status, void* data) {
  std::unique_ptr<Batch> batch(static_cast<Batch*>(data));
  napi_delete_async_work(env, batch->work_);
  auto& state = environment();
  --state.batches_in_flight;
  // The calls that waited for a batch in flight to complete go to the pool before this one's results
  // are made, so that the pool works on them meanwhile.
  if (state.open_batch != nullptr && state.batches_in_flight < kEager) {
    queue(env, std::unique_ptr<Batch>(std::exchange(state.open_batch, nullptr)));
  }
  if (status != napi_ok) {  // not run: the environment is going away, nobody waits for a later turn
    batch->settle_all(env, status, "Cancelled");
    return;
  }
  // libuv completes every finished work item in one go: the calls are settled in turns of the event
  // loop instead, in the order their batches completed.
  state.completed.push_back(batch.release());
  settle_completed(env);
}

void Batch::settle_completed(napi_env env) noexcept {
  auto& state = environment();
  // A settle that runs JavaScript which completes more calls (never, as far as the host goes) leaves
  // them to the loop below.
  if (state.settling) return;
  if (state.settle_spent_ns >= kTurnBudgetNs) {
    schedule_next_turn(env);
    return;
  }
  state.settling = true;
  const auto start = std::chrono::steady_clock::now();
  const auto spent = [&] {
    return state.settle_spent_ns +
           std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  };
  while (!state.completed.empty() && spent() < kTurnBudgetNs) {
    Batch& batch = *state.completed.front();
    while (batch.settled_ < batch.calls_.size() && spent() < kTurnBudgetNs) {
      auto& call = batch.calls_[batch.settled_++];
      call->complete(env, napi_ok, "Cancelled");
      call.reset();
    }
    if (batch.settled_ == batch.calls_.size()) {
      delete &batch;
      state.completed.pop_front();
    }
  }
  state.settle_spent_ns = spent();
  state.settling = false;
  // The turn's budget is reset by an immediate, which also settles what is left: one per turn.
  schedule_next_turn(env);
}

void Batch::schedule_next_turn(napi_env env) noexcept {
  auto& state = environment();
  if (state.settle_scheduled) return;
  napi_value set_immediate = nullptr;
  napi_value settle_more = nullptr;
  if (state.set_immediate != nullptr) napi_get_reference_value(env, state.set_immediate, &set_immediate);
  if (state.settle_more != nullptr) napi_get_reference_value(env, state.settle_more, &settle_more);
  if (settle_more == nullptr && napi_create_function(env, "settleMore", NAPI_AUTO_LENGTH, &Batch::settle_next_turn,
                                                     nullptr, &settle_more) == napi_ok) {
    napi_ref reference = nullptr;
    if (napi_create_reference(env, settle_more, 1, &reference) == napi_ok) {
      if (state.settle_more != nullptr) napi_delete_reference(env, state.settle_more);
      state.settle_more = reference;
    }
  }
  napi_value global = nullptr;
  if (set_immediate == nullptr || settle_more == nullptr || napi_get_global(env, &global) != napi_ok ||
      napi_call_function(env, global, set_immediate, 1, &settle_more, nullptr) != napi_ok) {
    // No immediate to be had (a host without setImmediate): everything is settled now, as completed.
    state.settle_spent_ns = 0;
    bool pending = false;
    napi_is_exception_pending(env, &pending);
    if (pending) {
      napi_value ignored = nullptr;
      napi_get_and_clear_last_exception(env, &ignored);
    }
    if (state.settling) return;
    state.settling = true;
    while (!state.completed.empty()) {
      std::unique_ptr<Batch> batch(state.completed.front());
      state.completed.pop_front();
      batch->settle_all(env, napi_ok, "Cancelled");
    }
    state.settling = false;
    return;
  }
  state.settle_scheduled = true;
}

napi_value Batch::settle_next_turn(napi_env env, napi_callback_info /*info*/) {
  auto& state = environment();
  state.settle_scheduled = false;
  state.settle_spent_ns = 0;
  if (!state.completed.empty()) settle_completed(env);
  return nullptr;
}

void Batch::settle_all(napi_env env, napi_status status, const char* reason) noexcept {
  for (; settled_ < calls_.size(); ++settled_) {
    auto& call = calls_[settled_];
    call->complete(env, status, reason);
    call.reset();
  }
}

void Settlers::release() noexcept {
  if (resolve_ != nullptr) napi_delete_reference(env_, resolve_);
  if (reject_ != nullptr) napi_delete_reference(env_, reject_);
  resolve_ = reject_ = nullptr;
}

}  // namespace tessaly::binding::detail
