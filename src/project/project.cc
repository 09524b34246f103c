#include "project/project.h"

#include "utils/platform/fs.h"
#include "utils/platform/parallel_walk.h"
#include "utils/platform/walker.h"
#include "utils/text/utf8.h"
#include "utils/threads/parallel_for.h"

namespace tessaly::project {

using utils::uri::Uri;

std::optional<Project> Project::create(std::string_view location) {
  Uri uri = Uri::file(location);
  const std::string& folder = uri.fs_path();
  if (folder.empty() || !utils::fs::is_directory(folder)) return std::nullopt;
  auto profile = BuildProfileFile::read(folder, &passes_project_check);
  if (!profile) return std::nullopt;
  return Project{std::move(uri), *std::move(profile)};
}

namespace {

/// The folder holding the entry at `path`: everything before its last separator (the root, with its
/// separator, for an entry right below the root: "/", `C:\`).
std::string_view parent_folder(std::string_view path) {
  const auto slash = utils::fs::last_separator(path);
  if (slash == std::string_view::npos) return {};
  const std::size_t root = utils::fs::root_length(path);
  return slash < root ? path.substr(0, root) : path.substr(0, slash);
}

/// Whether a walk entry is a build profile: a regular file of that name (a link of that name is not).
bool is_build_profile(std::string_view name, utils::fs::FileType type) {
  return type == utils::fs::FileType::Regular && name == kBuildProfileName;
}

}  // namespace

std::vector<Project> Project::find_all(const project_detector::ProjectDetector& detector, unsigned walk_threads) {
  const std::string root = detector.workspace_folder.fs_path();
  std::vector<Project> projects;
  if (root.empty()) return projects;

  // The whole filtered walk first; build profiles are read only afterwards, and only for regular files
  // with the exact name.
  std::vector<std::string> profile_paths;
  const auto collect = [&](const utils::fs::WalkEntry& entry) {
    if (is_build_profile(entry.name, entry.type)) {
      profile_paths.emplace_back(entry.path);
    }
  };
  if (walk_threads > 1) {
    utils::fs::parallel_walk(root, &utils::fs::workspace_component_filter, walk_threads, collect, &is_build_profile);
  } else {
    utils::fs::walk(root, &utils::fs::workspace_component_filter, collect);
  }

  // A folder path that is not valid UTF-8 is taken as text, with the invalid bytes replaced.
  const auto make = [&](std::size_t i) { return create(utils::text::to_valid_utf8(parent_folder(profile_paths[i]))); };
  if (walk_threads > 1) {
    // The build profiles are read and parsed on the walk's threads too; the order stays the walk's.
    std::vector<std::optional<Project>> made(profile_paths.size());
    utils::threads::parallel_for(made.size(), walk_threads, [&](std::size_t i) { made[i] = make(i); });
    for (auto& project : made)
      if (project) projects.push_back(std::move(*project));
  } else {
    for (std::size_t i = 0; i < profile_paths.size(); ++i) {
      auto project = make(i);
      if (project) projects.push_back(std::move(*project));
    }
  }
  return projects;
}

void Project::reload(Project& project) { project.build_profile.reload(&passes_project_check); }

}  // namespace tessaly::project
