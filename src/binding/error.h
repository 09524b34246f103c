// Error and Result<T>: every failing operation yields one Error, which the callback entry throws.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <js_native_api_types.h>

#include "binding/status.h"

namespace tessaly::binding {

/// A failure on its way to the JavaScript caller.
struct Error {
  Status status = Status::GenericFailure;
  std::string reason;
  /// A JavaScript exception caught while describing an argument; null for the module's own failures.
  napi_value caught = nullptr;

  Error() = default;
  Error(Status s, std::string r, napi_value c = nullptr) : status(s), reason(std::move(r)), caught(c) {}

  /// The error of a failed Node-API call: its status, taken at once, and the message.
  static Error from(napi_status s, std::string reason) {
    return Error(status_from_code(static_cast<int>(s)), std::move(reason));
  }
};

/// Either a value of T or one Error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  explicit operator bool() const noexcept { return state_.index() == 0; }
  T& operator*() & { return std::get<0>(state_); }
  T&& operator*() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &std::get<0>(state_); }
  Error& error() & { return std::get<1>(state_); }
  Error&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

/// Success without a value, or one Error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}
  explicit operator bool() const noexcept { return !failed_; }
  Error& error() & { return error_; }
  Error&& error() && { return std::move(error_); }

 private:
  Error error_;
  bool failed_ = false;
};

template <class T>
struct is_result : std::false_type {};
template <class T>
struct is_result<Result<T>> : std::true_type {};

}  // namespace tessaly::binding

#define TESSALY_CONCAT_INNER(a, b) a##b
#define TESSALY_CONCAT(a, b) TESSALY_CONCAT_INNER(a, b)

/// TRY(auto x, expr): evaluates a Result; on failure returns its Error from the enclosing function.
#define TRY(declaration, expression)                                                                           \
  auto TESSALY_CONCAT(try_result_, __LINE__) = (expression);                                                   \
  if (!TESSALY_CONCAT(try_result_, __LINE__)) return std::move(TESSALY_CONCAT(try_result_, __LINE__)).error(); \
  declaration = *std::move(TESSALY_CONCAT(try_result_, __LINE__))

/// TRY_VOID(expr): evaluates a Result<void>; on failure returns its Error.
#define TRY_VOID(expression)                                         \
  do {                                                               \
    auto try_void_result = (expression);                             \
    if (!try_void_result) return std::move(try_void_result).error(); \
  } while (false)
