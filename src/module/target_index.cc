/*
 * Maps the target names of one parsed profile to their entries, so that a lookup needs no walk
 * through the array.
 */
#include "module/target_index.h"

#include <utility>

#include "project/build_profile.h"

namespace tessaly::module {

TargetIndex::TargetIndex(std::shared_ptr<const utils::json::JsonValue> profile) : profile_(std::move(profile)) {
  const auto* targets = profile_->find("targets");
  if (targets == nullptr || !targets->is_array()) return;
  by_name_.reserve(targets->as_array().size());
  // emplace() leaves an existing key alone, so the first of equal names wins. Keys and pointers
  // lead into the tree that profile_ keeps alive.
  for (const auto& target : targets->as_array()) by_name_.emplace(project::string_member(target, "name"), &target);
}

const utils::json::JsonValue* TargetIndex::find(std::string_view name) const noexcept {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

}  // namespace tessaly::module
