// The JavaScript class `Project`.
#include "project/project.h"
#include "binding/async.h"
#include "binding/callback.h"
#include "binding/classes/classes.h"
#include "utils/platform/parallel_walk.h"

namespace tessaly::project {
namespace {

namespace b = tessaly::binding;
using Detector = project_detector::ProjectDetector;
using project::BuildProfile;

// Binds native projects to JavaScript, each lookup attaching what it finds to the detector passed
// in. The async factories pack an input and that detector into a job, whose work function is fixed
// at compile time. Reloading reads from a copied profile and touches the live project only in
// replace.
b::Attached<Project, std::optional<Project>> create(b::ParentRef<Detector> detector, std::string_view location) {
  return b::attach(std::move(detector), Project::create(location));
}
b::Attached<Project, std::vector<Project>> find_all(b::ParentRef<Detector> detector) {
  return b::attach(std::move(detector), Project::find_all(detector.value()));
}

// The job calls its work function with the detector alone, so this wrapper supplies the thread
// count. Only the async search passes one; the synchronous find_all above calls Project::find_all
// without it.
std::vector<Project> find_all_walking_in_parallel(const Detector& detector) {
  return Project::find_all(detector, utils::fs::default_walk_threads());
}
std::optional<Project> create_at(const std::string& location) { return Project::create(location); }
BuildProfile read_again(const BuildProfileFile& profile) { return profile.read_again(&passes_project_check); }
void replace(Project& project, BuildProfile&& fresh, utils::reload::Ticket ticket) {
  project.build_profile.replace(std::move(fresh), ticket);
}

b::ChildJob<Project, Detector, &find_all_walking_in_parallel> find_all_async(b::ParentRef<Detector> detector) {
  // Braced initialisers are evaluated left to right, so the detector is read before its reference
  // is given away. Swapping the two would read from a moved reference.
  return {detector.value(), std::move(detector)};
}
b::ChildJob<Project, std::string, &create_at> create_async(b::ParentRef<Detector> detector, std::string_view location) {
  return {std::string(location), std::move(detector)};
}
// The job gets three things: the project to update, a profile copy for read_again, and the ticket
// for replace. Both the copy and the ticket are taken through the project reference, so they must
// come before it is moved into the job.
b::UpdateJob<Project, BuildProfileFile, &read_again, &replace> reload_async(b::Kept<Project> project) {
  BuildProfileFile profile = project.value().build_profile;
  const utils::reload::Ticket ticket = project.get().value.build_profile.reloads.begin();
  return {std::move(project), std::move(profile), ticket};
}

const b::ClassDefinition<Project> kDefinition{
    b::static_method<&create>("create"),
    b::async_static_method<&create_async>("createAsync"),
    b::static_method<&find_all>("findAll"),
    b::async_static_method<&find_all_async>("findAllAsync"),
    b::method<&Project::get_build_profile_content>("getBuildProfileContent"),
    b::method<&Project::get_build_profile_uri>("getBuildProfileUri"),
    b::method<&Project::get_parsed_build_profile>("getParsedBuildProfile"),
    b::parent_getter<Project>("getProjectDetector"),
    b::method<&Project::get_uri>("getUri"),
    b::static_method<&b::reload_and_claim<&Project::reload, Project>>("reload"),
    b::async_static_method<&reload_async>("reloadAsync"),
};

}  // namespace
}  // namespace tessaly::project
