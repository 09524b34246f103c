#include "module/module.h"

#include "utils/platform/fs.h"

namespace tessaly::module {

using utils::uri::Uri;

std::optional<Module> Module::create(std::string_view location) {
  Uri uri = Uri::file(location);
  const std::string& folder = uri.fs_path();
  // A location without a local path would otherwise name a file relative to the working directory.
  if (folder.empty()) return std::nullopt;
  auto profile = project::BuildProfileFile::read(folder, &project::passes_module_check);
  if (!profile) return std::nullopt;
  std::string name(project::string_member(*profile->value, "name"));
  return Module{std::move(uri), *std::move(profile), std::move(name), nullptr};
}

std::vector<Module> Module::find_all(const project::Project& project) {
  std::vector<Module> modules;
  const utils::json::JsonValue& profile = *project.build_profile.value;
  const auto* entries = profile.find("modules");
  if (entries == nullptr || !entries->is_array()) return modules;
  const std::string& project_folder = project.uri.fs_path();
  for (const auto& entry : entries->as_array()) {
    const std::string_view source = project::string_member(entry, "srcPath");
    const std::string folder = utils::fs::normalize(utils::fs::join(project_folder, source));
    // Creation takes the text form of the folder's Uri, so the module's Uri is exactly that text parsed.
    auto module = create(Uri::file(folder).to_string());
    if (module) modules.push_back(std::move(*module));
  }
  return modules;
}

void Module::reload(Module& module) { module.build_profile.reload(&project::passes_module_check); }

const TargetIndex& Module::targets() const {
  if (target_index == nullptr || target_index->profile() != build_profile.value.get()) {
    target_index = std::make_shared<const TargetIndex>(build_profile.value);
  }
  return *target_index;
}

}  // namespace tessaly::module
