// The JavaScript class `Module`.
#include "module/module.h"
#include "binding/async.h"
#include "binding/callback.h"
#include "binding/classes/classes.h"

namespace tessaly::module {
namespace {

namespace b = tessaly::binding;
using project::Project;

// Binds native modules to JavaScript, with found modules attached to the project they were asked
// from. The synchronous calls do the work at once and pass the result to attach; the async ones
// return a job that names its work function as a template argument and carries both the input and
// the parent. A reload has two halves: read_again builds a fresh profile from a copy, and replace
// moves it into the live module.
b::Attached<Module, std::optional<Module>> create(b::ParentRef<Project> project, std::string_view location) {
  return b::attach(std::move(project), Module::create(location));
}
b::Attached<Module, std::vector<Module>> find_all(b::ParentRef<Project> project) {
  return b::attach(std::move(project), Module::find_all(project.value()));
}

std::optional<Module> create_at(const std::string& location) { return Module::create(location); }
project::BuildProfile read_again(const project::BuildProfileFile& profile) {
  return profile.read_again(&project::passes_module_check);
}
void replace(Module& module, project::BuildProfile&& fresh, utils::reload::Ticket ticket) {
  module.build_profile.replace(std::move(fresh), ticket);
}

b::ChildJob<Module, Project, &Module::find_all> find_all_async(b::ParentRef<Project> project) {
  return {project.value(), std::move(project)};
}
b::ChildJob<Module, std::string, &create_at> create_async(b::ParentRef<Project> project, std::string_view location) {
  // A view does not own its characters, so the job is given its own string instead of depending on
  // the caller's buffer.
  return {std::string(location), std::move(project)};
}
b::UpdateJob<Module, project::BuildProfileFile, &read_again, &replace> reload_async(b::Kept<Module> module) {
  project::BuildProfileFile profile = module.value().build_profile;
  // The ticket comes from the module's own reloads, not from the copy above, because replace hands
  // it back to that same build_profile. Taking it here puts tickets in the order of the calls, not
  // of the finished reads.
  const utils::reload::Ticket ticket = module.get().value.build_profile.reloads.begin();
  return {std::move(module), std::move(profile), ticket};
}

const b::ClassDefinition<Module> kDefinition{
    b::static_method<&create>("create"),
    b::async_static_method<&create_async>("createAsync"),
    b::static_method<&find_all>("findAll"),
    b::async_static_method<&find_all_async>("findAllAsync"),
    b::method<&Module::get_build_profile_content>("getBuildProfileContent"),
    b::method<&Module::get_build_profile_uri>("getBuildProfileUri"),
    b::method<&Module::get_module_name>("getModuleName"),
    b::method<&Module::get_parsed_build_profile>("getParsedBuildProfile"),
    b::parent_getter<Module>("getProject"),
    b::method<&Module::get_uri>("getUri"),
    b::static_method<&b::reload_and_claim<&Module::reload, Module>>("reload"),
    b::async_static_method<&reload_async>("reloadAsync"),
};

}  // namespace
}  // namespace tessaly::module
