#include "project/project.h"

#include "project/build_profile.h"
#include "utils/fs/fs.h"
#include "utils/fs/walker.h"
#include "utils/text/utf8.h"

namespace tessaly::project {

using utils::uri::Uri;

binding::Result<std::optional<Project>> Project::construct(
    const binding::ParentRef<project_detector::ProjectDetector>& detector, std::string_view location) {
  Uri uri = Uri::file(location);
  const std::string& folder = uri.fs_path();
  if (folder.empty() || !utils::fs::is_directory(folder)) return std::optional<Project>();
  Uri build_profile_uri = Uri::file(utils::fs::join(folder, kBuildProfileName));
  auto profile = read_build_profile_file(build_profile_uri.fs_path());
  if (!profile || !passes_project_check(profile->value)) return std::optional<Project>();
  TRY(auto reference, detector.copy());
  auto value = std::make_shared<const utils::json::JsonValue>(std::move(profile->value));
  return std::optional<Project>(Project{std::move(value), std::move(reference), std::move(uri),
                                        std::move(build_profile_uri), std::move(profile->content)});
}

binding::Result<std::optional<Project>> Project::create(binding::ParentRef<project_detector::ProjectDetector> detector,
                                                        std::string_view location) {
  return construct(detector, location);
}

namespace {

/// The folder holding the entry at `path`: everything before its last separator ("/" for a top-level entry).
std::string_view parent_folder(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace

binding::Result<std::vector<Project>> Project::find_all(
    binding::ParentRef<project_detector::ProjectDetector> detector) {
  const std::string root = detector->workspace_folder.fs_path();
  std::vector<Project> projects;
  if (root.empty()) return projects;

  // The whole filtered walk first; build profiles are read only afterwards, and only for regular files
  // with the exact name.
  std::vector<std::string> profile_paths;
  utils::fs::walk(root, &utils::fs::workspace_component_filter, [&](const utils::fs::WalkEntry& entry) {
    if (entry.type == utils::fs::FileType::Regular && entry.name == kBuildProfileName) {
      profile_paths.emplace_back(entry.path);
    }
  });

  for (const auto& path : profile_paths) {
    // A folder path that is not valid UTF-8 is taken as text, with the invalid bytes replaced.
    const std::string location = utils::text::to_valid_utf8(parent_folder(path));
    TRY(auto project, construct(detector, location));
    if (project) projects.push_back(std::move(*project));
  }
  return projects;
}

void Project::reload(Project& project) {
  const std::string& folder = project.uri.fs_path();
  if (folder.empty()) return;
  auto profile = read_build_profile_file(utils::fs::join(folder, kBuildProfileName));
  if (!profile || !passes_project_check(profile->value)) return;
  project.parsed_build_profile = std::make_shared<const utils::json::JsonValue>(std::move(profile->value));
  project.build_profile_content = std::move(profile->content);
}

}  // namespace tessaly::project
