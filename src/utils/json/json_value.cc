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

std::size_t JsonValue::heap_bytes() const {
  // A std::map node: the member pair and the tree links of the node.
  constexpr std::size_t kMapNode = sizeof(JsonObject::value_type) + 4 * sizeof(void*);
  const auto text = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
  std::size_t bytes = 0;
  std::vector<const JsonValue*> pending{this};
  while (!pending.empty()) {
    const JsonValue* value = pending.back();
    pending.pop_back();
    if (const auto* s = std::get_if<std::string>(&value->value_)) {
      bytes += text(*s);
    } else if (const auto* array = std::get_if<JsonArray>(&value->value_)) {
      bytes += array->capacity() * sizeof(JsonValue);
      for (const JsonValue& child : *array) pending.push_back(&child);
    } else if (const auto* object = std::get_if<JsonObject>(&value->value_)) {
      for (const auto& [key, child] : *object) {
        bytes += kMapNode + text(key);
        pending.push_back(&child);
      }
    }
  }
  return bytes;
}

}  // namespace tessaly::utils::json
