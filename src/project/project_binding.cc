// The JavaScript class `Project`.
#include "binding/callback.h"
#include "project/project.h"

namespace tessaly::project {
namespace {

namespace b = tessaly::binding;
using Detector = project_detector::ProjectDetector;

// The detector only becomes the parent of the result: `location` is not checked against its
// workspace folder.
std::optional<b::Node<Project>> create(b::ParentRef<Detector> detector, std::string_view location) {
  return b::attach(std::move(detector), Project::create(location));
}
b::Result<std::vector<b::Node<Project>>> find_all(b::ParentRef<Detector> detector) {
  // Passed as a copy, not moved as in create(), because the other argument still reads the
  // detector and argument order is unspecified. The default of one walk thread keeps the search on
  // the calling thread.
  return b::attach(detector, Project::find_all(detector.value()));
}

// For static methods the number matches the C++ parameters, detector included: 2 for create.
const b::ClassDefinition<Project> kDefinition{
    b::static_method<&create, 2>("create"),
    b::static_method<&find_all, 1>("findAll"),
    b::method<&Project::get_build_profile_content, 0>("getBuildProfileContent"),
    b::method<&Project::get_build_profile_uri, 0>("getBuildProfileUri"),
    b::method<&Project::get_parsed_build_profile, 0>("getParsedBuildProfile"),
    b::method<&b::parent_of<Project>, 0>("getProjectDetector"),
    b::method<&Project::get_uri, 0>("getUri"),
    b::static_method<&Project::reload, 1>("reload"),
};

}  // namespace
}  // namespace tessaly::project
