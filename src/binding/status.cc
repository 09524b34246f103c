/*
 * Maps Node-API status codes to Status and Status to the text shown as a JavaScript error's code,
 * both by numeric value.
 */
#include "binding/status.h"

#include <array>

namespace tessaly::binding {

namespace {
// Indexed by the value of Status, so the order must match the enum; Unknown stays last because
// status_name falls back to the last entry.
constexpr std::array<std::string_view, 24> kStatusNames{
    "Ok",
    "InvalidArg",
    "ObjectExpected",
    "StringExpected",
    "NameExpected",
    "FunctionExpected",
    "NumberExpected",
    "BooleanExpected",
    "ArrayExpected",
    "GenericFailure",
    "PendingException",
    "Cancelled",
    "EscapeCalledTwice",
    "HandleScopeMismatch",
    "CallbackScopeMismatch",
    "QueueFull",
    "Closing",
    "BigintExpected",
    "DateExpected",
    "ArrayBufferExpected",
    "DetachableArraybufferExpected",
    "WouldDeadlock",
    "NoExternalBuffersAllowed",
    "Unknown",
};
}  // namespace

std::string_view status_name(Status status) noexcept {
  const auto index = static_cast<std::size_t>(status);
  return index < kStatusNames.size() ? kStatusNames[index] : kStatusNames.back();
}

Status status_from_code(int code) noexcept {
  // Code 9 gives GenericFailure, while 0 gives Unknown rather than Ok.
  if (code >= 1 && code <= 22) return static_cast<Status>(code);
  return Status::Unknown;
}

}  // namespace tessaly::binding
