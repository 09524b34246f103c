// Argument kinds: a JavaScript value read as the native value an operation's parameter takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <node_api.h>

#include "binding/error.h"

namespace tessaly::binding {

/// A text argument read for one call: short texts (most paths and URIs) land in a buffer inside the
/// object, so the call needs no heap storage for them. Not movable: `view` may point into `small`.
class TextArgument {
 public:
  TextArgument() = default;
  TextArgument(const TextArgument&) = delete;
  TextArgument& operator=(const TextArgument&) = delete;

  /// Reads `value` as the text argument kind does (length first, then the bytes); same failures.
  Result<void> read(napi_env env, napi_value value);
  std::string_view view() const noexcept { return view_; }

 private:
  static constexpr std::size_t kSmall = 240;
  char small_[kSmall + 1];
  std::string large_;
  std::string_view view_;
};
/// A JavaScript number as ToUint32 would convert it.
Result<std::uint32_t> uint32_argument(napi_value value, napi_env env);
/// The description of a JavaScript value used in the text-argument message.
Result<std::string> describe_value(napi_env env, napi_value value);

}  // namespace tessaly::binding
