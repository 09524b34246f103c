// The JavaScript class `Project`.
#include "binding/callback.h"
#include "project/project.h"

namespace tessaly::project {
namespace {

namespace b = tessaly::binding;

const b::ClassDefinition<Project> kDefinition{
    b::static_method<&Project::create, 2>("create"),
    b::static_method<&Project::find_all, 1>("findAll"),
    b::method<&Project::get_build_profile_content, 0>("getBuildProfileContent"),
    b::method<&Project::get_build_profile_uri, 0>("getBuildProfileUri"),
    b::method<&Project::get_parsed_build_profile, 0>("getParsedBuildProfile"),
    b::method<&Project::get_project_detector, 0>("getProjectDetector"),
    b::method<&Project::get_uri, 0>("getUri"),
    b::static_method<&Project::reload, 1>("reload"),
};

}  // namespace
}  // namespace tessaly::project
