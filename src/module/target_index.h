// The build targets of one parsed module build profile, by name.
#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>

#include "utils/json/json_value.h"

namespace tessaly::module {

/// Every entry of the profile's "targets" array under the text of its "name" member (empty text when it
/// has none that is a string); of equal names the first entry is kept. Holds the value it points into,
/// which is never changed in place.
class TargetIndex {
 public:
  explicit TargetIndex(std::shared_ptr<const utils::json::JsonValue> profile);

  /// The value this index was made from.
  const utils::json::JsonValue* profile() const noexcept { return profile_.get(); }
  /// The first target named `name`, or null.
  const utils::json::JsonValue* find(std::string_view name) const noexcept;

 private:
  std::shared_ptr<const utils::json::JsonValue> profile_;
  std::unordered_map<std::string_view, const utils::json::JsonValue*> by_name_;
};

}  // namespace tessaly::module
