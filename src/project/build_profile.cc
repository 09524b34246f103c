/*
 * Reads, parses and checks build profiles, sharing one block of text and value among readers of
 * equal bytes from one path. Both the first read and a reload go through read_build_profile_file()
 * and then the check. A reload is split so that read_again() leaves the object alone and replace()
 * alone changes it.
 */
#include "project/build_profile.h"

#include "utils/json5/reader.h"
#include "utils/memory/read_cache.h"
#include "utils/platform/fs.h"

namespace tessaly::project {

namespace {

utils::memory::ReadCache<ProfileText>& shared_profiles() {
  static utils::memory::ReadCache<ProfileText> cache;
  return cache;
}

}  // namespace

BuildProfile read_build_profile_file(const std::string& path) {
  auto content = utils::fs::read_regular_file(path);
  if (!content) return nullptr;
  if (auto shared = shared_profiles().find(path, *content)) return shared;
  auto value = utils::json5::parse(*content);
  // Text that fails to parse is not stored, so the same bad text is parsed again on the next read.
  if (!value) return nullptr;
  auto block = std::make_shared<const ProfileText>(std::move(*content), std::move(*value));
  shared_profiles().store(path, block);
  return block;
}

std::optional<BuildProfileFile> BuildProfileFile::read(const std::string& folder, BuildProfileCheck check) {
  std::string path = utils::fs::join(folder, kBuildProfileName);
  auto profile = read_build_profile_file(path);
  if (!profile || !check(profile->value)) return std::nullopt;
  auto uri = utils::uri::Uri::file(path);
  // Must come before the return, which moves `profile` away; it points at the value inside the
  // block and keeps the whole block alive.
  std::shared_ptr<const utils::json::JsonValue> value(profile, &profile->value);
  return BuildProfileFile{std::move(path), std::move(uri), std::move(profile), std::move(value), {}};
}

BuildProfile BuildProfileFile::read_again(BuildProfileCheck check) const {
  auto profile = read_build_profile_file(path);
  if (!profile || !check(profile->value)) return nullptr;
  return profile;
}

void BuildProfileFile::replace(BuildProfile&& fresh, utils::reload::Ticket ticket) {
  // The null test comes first so that a failed read never takes its ticket: if reload 2 fails,
  // reload 1 can still be taken when it finishes later.
  if (!fresh || !reloads.take(ticket)) return;
  // Copies `fresh` for the shared ownership before the next line moves it, so `value` and `block`
  // end up on the same read.
  value = std::shared_ptr<const utils::json::JsonValue>(fresh, &fresh->value);
  block = std::move(fresh);
}

bool passes_project_check(const utils::json::JsonValue& value) {
  if (!value.is_object()) return false;
  const auto* app = value.find("app");
  if (app == nullptr || !app->is_object()) return false;
  const auto* modules = value.find("modules");
  return modules != nullptr && modules->is_array();
}

bool passes_module_check(const utils::json::JsonValue& value) {
  const auto* targets = value.find("targets");
  return targets != nullptr && targets->is_array();
}

// The view points into `value` and must not outlive it. A missing member, one of another type and
// an empty string cannot be told apart.
std::string_view string_member(const utils::json::JsonValue& value, std::string_view key) {
  const auto* member = value.find(key);
  return member != nullptr && member->is_string() ? std::string_view(member->as_string()) : std::string_view();
}

}  // namespace tessaly::project
