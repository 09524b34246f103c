// The JavaScript class `ResourceDirectory`.
#include "binding/callback.h"
#include "resource_directory/resource_directory.h"

namespace tessaly::resource_directory {
namespace {

namespace b = tessaly::binding;
using resource::Resource;

std::optional<b::Node<ResourceDirectory>> create(b::ParentRef<Resource> resource, std::string_view location) {
  return b::attach(std::move(resource), ResourceDirectory::create(location));
}
b::Result<std::vector<b::Node<ResourceDirectory>>> find_all(b::ParentRef<Resource> resource) {
  return b::attach(resource, ResourceDirectory::find_all(resource.value()));
}

const b::ClassDefinition<ResourceDirectory> kDefinition{
    b::static_method<&create, 2>("create"),
    b::static_method<&find_all, 2>("findAll"),
    b::method<&ResourceDirectory::get_qualifiers, 0>("getQualifiers"),
    b::method<&b::parent_of<ResourceDirectory>, 1>("getResource"),
    b::method<&ResourceDirectory::get_uri, 0>("getUri"),
};

}  // namespace
}  // namespace tessaly::resource_directory
