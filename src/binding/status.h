// Status: the classification of every failure; its name becomes the `code` of the JavaScript error.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessaly::binding {

/// Node-API's status values, named as they reach JavaScript, plus Unknown for any other code.
enum class Status : std::uint8_t {
  Ok = 0,
  InvalidArg,
  ObjectExpected,
  StringExpected,
  NameExpected,
  FunctionExpected,
  NumberExpected,
  BooleanExpected,
  ArrayExpected,
  GenericFailure,
  PendingException,
  Cancelled,
  EscapeCalledTwice,
  HandleScopeMismatch,
  CallbackScopeMismatch,
  QueueFull,
  Closing,
  BigintExpected,
  DateExpected,
  ArrayBufferExpected,
  DetachableArraybufferExpected,
  WouldDeadlock,
  NoExternalBuffersAllowed,
  Unknown,
};

/// The exact text that becomes the JavaScript error's `code`.
std::string_view status_name(Status status) noexcept;

/// The status of a Node-API call that returned `code`: 1..22 map to their member, anything else to Unknown.
Status status_from_code(int code) noexcept;

}  // namespace tessaly::binding
