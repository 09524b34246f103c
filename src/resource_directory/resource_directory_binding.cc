// The JavaScript class `ResourceDirectory`.
#include "binding/callback.h"
#include "resource_directory/resource_directory.h"

namespace tessaly::resource_directory {
namespace {

namespace b = tessaly::binding;

const b::ClassDefinition<ResourceDirectory> kDefinition{
    b::static_method<&ResourceDirectory::create, 2>("create"),
    b::static_method<&ResourceDirectory::find_all, 2>("findAll"),
    b::method<&ResourceDirectory::get_qualifiers, 0>("getQualifiers"),
    b::method<&ResourceDirectory::get_resource, 1>("getResource"),
    b::method<&ResourceDirectory::get_uri, 0>("getUri"),
};

}  // namespace
}  // namespace tessaly::resource_directory
