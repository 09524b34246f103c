// The JavaScript class `ResourceDirectory`.
#include "binding/async.h"
#include "binding/callback.h"
#include "resource_directory/resource_directory.h"

namespace tessaly::resource_directory {
namespace {

namespace b = tessaly::binding;
using resource::Resource;

// Only the location decides whether there is a result; the resource is not compared with it, just
// attached as the parent.
std::optional<b::Node<ResourceDirectory>> create(b::ParentRef<Resource> resource, std::string_view location) {
  return b::attach(std::move(resource), ResourceDirectory::create(location));
}
// `resource` is not moved here: argument evaluation order is unspecified, so a move could empty it
// before `value()` is read.
b::Result<std::vector<b::Node<ResourceDirectory>>> find_all(b::ParentRef<Resource> resource) {
  return b::attach(resource, ResourceDirectory::find_all(resource.value()));
}

// Braces evaluate left to right, so `value()` is read before the move; parentheses would not
// guarantee that.
b::ChildJob<ResourceDirectory, Resource, &ResourceDirectory::find_all> find_all_async(b::ParentRef<Resource> resource) {
  return {resource.value(), std::move(resource)};
}

// `findAll` and `findAllAsync` both rely on `ResourceDirectory::find_all`, so a change there
// affects both.
const b::ClassDefinition<ResourceDirectory> kDefinition{
    b::static_method<&create, 2>("create"),
    b::static_method<&find_all, 2>("findAll"),
    b::async_static_method<&find_all_async, 2>("findAllAsync"),
    b::method<&ResourceDirectory::get_qualifiers, 0>("getQualifiers"),
    b::method<&b::parent_of<ResourceDirectory>, 1>("getResource"),
    b::method<&ResourceDirectory::get_uri, 0>("getUri"),
};

}  // namespace
}  // namespace tessaly::resource_directory
