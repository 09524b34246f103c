// Error and Result<T>: every failing operation yields one Error, which the callback entry throws
// (throw_error, the one place that turns an Error into a JavaScript exception).
#pragma once

#include <exception>
#include <new>
#include <string>
#include <utility>

#include <js_native_api_types.h>

#include "binding/status.h"
#include "utils/result/result.h"

namespace tessaly::binding {

/// A failure on its way to the JavaScript caller.
struct Error {
  Status status = Status::GenericFailure;
  std::string reason;
  /// A JavaScript exception caught while describing an argument; null for the module's own failures.
  napi_value caught = nullptr;
  /// Whether the JavaScript error gets `code` (the status name); the refusal of `new` has none.
  bool coded = true;

  Error() = default;
  Error(Status s, std::string r, napi_value c = nullptr) : status(s), reason(std::move(r)), caught(c) {}

  /// The error of a failed Node-API call: its status, taken at once, and the message.
  static Error from(napi_status s, std::string reason) {
    return Error(status_from_code(static_cast<int>(s)), std::move(reason));
  }
  /// An error whose JavaScript Error has a message and no `code`.
  static Error uncoded(std::string reason) {
    Error error(Status::GenericFailure, std::move(reason));
    error.coded = false;
    return error;
  }
  /// The error of a failed domain operation.
  static Error from(utils::result::Failure failure) {
    return Error(Status::GenericFailure, std::move(failure.message));
  }
};

/// Throws `error` by the boundary rule: a pending JavaScript exception always wins. The one place that
/// throws into JavaScript.
void throw_error(napi_env env, Error error);
/// The value a rejected promise carries for `error`, by the same rule: a pending JavaScript exception
/// (taken and cleared), else the error that was caught, else a new Error with `code` and message.
napi_value error_value(napi_env env, const Error& error);

/// Clears the JavaScript exception left pending by a call the module made for itself, if any: it is
/// not the caller's.
void clear_pending_exception(napi_env env) noexcept;

/// Either a value of T or one Error.
template <class T>
using Result = utils::result::Result<T, Error>;

/// Runs `operation`, which returns a Result, and gives what it returns; an exception it throws, of any
/// type, becomes the Error of the result. Every entry from JavaScript and every asynchronous step runs
/// its native work through this, so that a failure of the same kind gives the same Error everywhere
/// instead of ending the process.
template <class Operation>
auto guard(Operation&& operation) noexcept -> decltype(operation()) {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return Error(Status::GenericFailure, "Out of memory");
  } catch (const std::exception& e) {
    return Error(Status::GenericFailure, e.what());
  } catch (...) {
    return Error(Status::GenericFailure, "Unknown native failure");
  }
}

}  // namespace tessaly::binding
