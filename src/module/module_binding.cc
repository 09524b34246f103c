// The JavaScript class `Module`.
#include "binding/async.h"
#include "binding/callback.h"
#include "module/module.h"

namespace tessaly::module {
namespace {

namespace b = tessaly::binding;
using project::Project;

std::optional<b::Node<Module>> create(b::ParentRef<Project> project, std::string_view location) {
  return b::attach(std::move(project), Module::create(location));
}
b::Result<std::vector<b::Node<Module>>> find_all(b::ParentRef<Project> project) {
  return b::attach(project, Module::find_all(project.value()));
}

// Takes a std::string because the job owns its input; a view of the caller's text might not
// outlive the call that starts the job.
std::optional<Module> create_at(const std::string& location) { return Module::create(location); }
project::BuildProfile read_again(const project::BuildProfileFile& profile) {
  return profile.read_again(&project::passes_module_check);
}
// Changes the build profile alone: module_name keeps its value, and targets() makes a new index on
// its next call because the profile pointer differs.
void replace(Module& module, project::BuildProfile&& fresh, utils::reload::Ticket ticket) {
  module.build_profile.replace(std::move(fresh), ticket);
}

// Braced initialisers are evaluated left to right, so project.value() is read before the move;
// swapping the two would use a moved-from reference.
b::ChildJob<Module, Project, &Module::find_all> find_all_async(b::ParentRef<Project> project) {
  return {project.value(), std::move(project)};
}
b::ChildJob<Module, std::string, &create_at> create_async(b::ParentRef<Project> project, std::string_view location) {
  return {std::string(location), std::move(project)};
}
b::UpdateJob<Module, project::BuildProfileFile, &read_again, &replace> reload_async(b::Kept<Module> module) {
  // The job reads through this copy, so the module's own profile is not touched until replace().
  project::BuildProfileFile profile = module.value().build_profile;
  // Begun on the module's own order, which replace() later checks, and before `module` is moved
  // away. If reloads 1 and 2 start in turn and 2 is taken first, 1 is then refused.
  const utils::reload::Ticket ticket = module.get().value.build_profile.reloads.begin();
  return {std::move(module), std::move(profile), ticket};
}

const b::ClassDefinition<Module> kDefinition{
    b::static_method<&create, 3>("create"),
    b::async_static_method<&create_async, 3>("createAsync"),
    b::static_method<&find_all, 2>("findAll"),
    b::async_static_method<&find_all_async, 2>("findAllAsync"),
    b::method<&Module::get_build_profile_content, 0>("getBuildProfileContent"),
    b::method<&Module::get_build_profile_uri, 0>("getBuildProfileUri"),
    b::method<&Module::get_module_name, 0>("getModuleName"),
    b::method<&Module::get_parsed_build_profile, 0>("getParsedBuildProfile"),
    b::method<&b::parent_of<Module>, 1>("getProject"),
    b::method<&Module::get_uri, 0>("getUri"),
    b::static_method<&b::reload_and_claim<&Module::reload, Module>, 1>("reload"),
    b::async_static_method<&reload_async, 1>("reloadAsync"),
};

}  // namespace
}  // namespace tessaly::module
