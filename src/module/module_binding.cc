// The JavaScript class `Module`.
#include "binding/callback.h"
#include "module/module.h"

namespace tessaly::module {
namespace {

namespace b = tessaly::binding;

const b::ClassDefinition<Module> kDefinition{
    b::static_method<&Module::create, 3>("create"),
    b::static_method<&Module::find_all, 2>("findAll"),
    b::method<&Module::get_build_profile_content, 0>("getBuildProfileContent"),
    b::method<&Module::get_build_profile_uri, 0>("getBuildProfileUri"),
    b::method<&Module::get_module_name, 0>("getModuleName"),
    b::method<&Module::get_parsed_build_profile, 0>("getParsedBuildProfile"),
    b::method<&Module::get_project, 1>("getProject"),
    b::method<&Module::get_uri, 0>("getUri"),
    b::static_method<&Module::reload, 1>("reload"),
};

}  // namespace
}  // namespace tessaly::module
