// The JavaScript class `Module`.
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

const b::ClassDefinition<Module> kDefinition{
    b::static_method<&create, 3>("create"),
    b::static_method<&find_all, 2>("findAll"),
    b::method<&Module::get_build_profile_content, 0>("getBuildProfileContent"),
    b::method<&Module::get_build_profile_uri, 0>("getBuildProfileUri"),
    b::method<&Module::get_module_name, 0>("getModuleName"),
    b::method<&Module::get_parsed_build_profile, 0>("getParsedBuildProfile"),
    b::method<&b::parent_of<Module>, 1>("getProject"),
    b::method<&Module::get_uri, 0>("getUri"),
    b::static_method<&Module::reload, 1>("reload"),
};

}  // namespace
}  // namespace tessaly::module
