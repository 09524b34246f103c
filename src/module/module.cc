#include "module/module.h"

#include "project/build_profile.h"
#include "utils/fs/fs.h"

namespace tessaly::module {

using project::kBuildProfileName;
using utils::uri::Uri;

binding::Result<std::optional<Module>> Module::construct(const binding::ParentRef<project::Project>& project,
                                                         std::string_view location) {
  Uri uri = Uri::file(location);
  const std::string& folder = uri.fs_path();
  // A location without a local path would otherwise name a file relative to the working directory.
  if (folder.empty()) return std::optional<Module>();
  const std::string path = utils::fs::join(folder, kBuildProfileName);
  Uri build_profile_uri = Uri::file(path);
  auto profile = project::read_build_profile_file(path);
  if (!profile || !project::passes_module_check(profile->value)) return std::optional<Module>();
  std::string name(project::string_member(profile->value, "name"));
  TRY(auto reference, project.copy());
  auto value = std::make_shared<const utils::json::JsonValue>(std::move(profile->value));
  return std::optional<Module>(Module{std::move(value), std::move(reference), std::move(uri),
                                      std::move(build_profile_uri), std::move(name), std::move(profile->content)});
}

binding::Result<std::optional<Module>> Module::create(binding::ParentRef<project::Project> project,
                                                      std::string_view location) {
  return construct(project, location);
}

binding::Result<std::vector<Module>> Module::find_all(binding::ParentRef<project::Project> project) {
  std::vector<Module> modules;
  // No JavaScript runs during this call, so the project's value is read in place instead of copied.
  const utils::json::JsonValue& profile = *project->parsed_build_profile;
  const auto* entries = profile.find("modules");
  if (entries == nullptr || !entries->is_array()) return modules;
  const std::string& project_folder = project->uri.fs_path();
  for (const auto& entry : entries->as_array()) {
    const std::string_view source = project::string_member(entry, "srcPath");
    const std::string folder = utils::fs::normalize(utils::fs::join(project_folder, source));
    // Construction takes the text form of the folder's Uri, so the module's Uri is exactly that text parsed.
    TRY(auto module, construct(project, Uri::file(folder).to_string()));
    if (module) modules.push_back(std::move(*module));
  }
  return modules;
}

void Module::reload(Module& module) {
  const std::string& folder = module.uri.fs_path();
  if (folder.empty()) return;
  auto profile = project::read_build_profile_file(utils::fs::join(folder, kBuildProfileName));
  if (!profile || !project::passes_module_check(profile->value)) return;
  module.parsed_build_profile = std::make_shared<const utils::json::JsonValue>(std::move(profile->value));
  module.build_profile_content = std::move(profile->content);
}

}  // namespace tessaly::module
