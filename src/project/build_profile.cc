#include "project/build_profile.h"

#include "utils/fs/fs.h"
#include "utils/json5/reader.h"

namespace tessaly::project {

std::optional<BuildProfile> read_build_profile_file(const std::string& path) {
  auto content = utils::fs::read_regular_file(path);
  if (!content) return std::nullopt;
  auto value = utils::json5::parse(*content);
  if (!value) return std::nullopt;
  return BuildProfile{std::move(*content), std::move(*value)};
}

std::optional<BuildProfileFile> BuildProfileFile::read(const std::string& folder, BuildProfileCheck check) {
  std::string path = utils::fs::join(folder, kBuildProfileName);
  auto profile = read_build_profile_file(path);
  if (!profile || !check(profile->value)) return std::nullopt;
  auto uri = utils::uri::Uri::file(path);
  auto value = std::make_shared<const utils::json::JsonValue>(std::move(profile->value));
  return BuildProfileFile{std::move(path), std::move(uri), std::move(profile->content), std::move(value)};
}

std::optional<BuildProfile> BuildProfileFile::read_again(BuildProfileCheck check) const {
  auto profile = read_build_profile_file(path);
  if (!profile || !check(profile->value)) return std::nullopt;
  return profile;
}

void BuildProfileFile::replace(std::optional<BuildProfile>&& fresh) {
  if (!fresh) return;
  value = std::make_shared<const utils::json::JsonValue>(std::move(fresh->value));
  content = std::move(fresh->content);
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

std::string_view string_member(const utils::json::JsonValue& value, std::string_view key) {
  const auto* member = value.find(key);
  return member != nullptr && member->is_string() ? std::string_view(member->as_string()) : std::string_view();
}

}  // namespace tessaly::project
