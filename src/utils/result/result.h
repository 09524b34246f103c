// Result<T, E>: a value of T or one failure of E, returned instead of thrown; TRY unwraps it.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tessaly::utils::result {

/// A failure of a domain operation: what went wrong and where, in words for the caller.
struct Failure {
  std::string message;
};

/// Either a value of T or one failure E.
template <class T, class E = Failure>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  explicit operator bool() const noexcept { return state_.index() == 0; }
  T& operator*() & { return std::get<0>(state_); }
  T&& operator*() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &std::get<0>(state_); }
  const T& operator*() const& { return std::get<0>(state_); }
  E& error() & { return std::get<1>(state_); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

/// Success without a value, or one failure E.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)), failed_(true) {}
  explicit operator bool() const noexcept { return !failed_; }
  E& error() & { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_;
  bool failed_ = false;
};

}  // namespace tessaly::utils::result

#define TESSALY_CONCAT_INNER(a, b) a##b
#define TESSALY_CONCAT(a, b) TESSALY_CONCAT_INNER(a, b)

/// TRY(auto x, expr): evaluates a Result; on failure returns its error from the enclosing function.
#define TRY(declaration, expression)                                                                           \
  auto TESSALY_CONCAT(try_result_, __LINE__) = (expression);                                                   \
  if (!TESSALY_CONCAT(try_result_, __LINE__)) return std::move(TESSALY_CONCAT(try_result_, __LINE__)).error(); \
  declaration = *std::move(TESSALY_CONCAT(try_result_, __LINE__))

/// TRY_VOID(expr): evaluates a Result<void>; on failure returns its error.
#define TRY_VOID(expression)                                         \
  do {                                                               \
    auto try_void_result = (expression);                             \
    if (!try_void_result) return std::move(try_void_result).error(); \
  } while (false)
