#include "utils/json/json_value.h"

namespace tessaly::utils::json {

void JsonValue::release_nested() noexcept {
  std::vector<JsonValue> pending;
  // Detach the children that own further containers; what stays behind is at most one level deep.
  const auto detach_children = [&pending](JsonValue& parent) {
    if (auto* array = std::get_if<JsonArray>(&parent.value_)) {
      for (JsonValue& child : *array) {
        if (child.holds_nonempty_container()) pending.push_back(std::move(child));
      }
    } else if (auto* object = std::get_if<JsonObject>(&parent.value_)) {
      for (auto& member : *object) {
        if (member.second.holds_nonempty_container()) pending.push_back(std::move(member.second));
      }
    }
  };
  detach_children(*this);
  while (!pending.empty()) {
    JsonValue next = std::move(pending.back());
    pending.pop_back();
    detach_children(next);
    // `next` now holds only scalars and empty containers; its own destructor finds nothing to do.
  }
}

}  // namespace tessaly::utils::json
