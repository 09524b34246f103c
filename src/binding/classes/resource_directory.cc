// The JavaScript class `ResourceDirectory`.
#include "resource_directory/resource_directory.h"
#include "binding/async.h"
#include "binding/callback.h"
#include "binding/classes/classes.h"

namespace tessaly::resource_directory {
namespace {

namespace b = tessaly::binding;
using resource::Resource;

// Binds resource directories to JavaScript, attaching each one to the resource it was asked from.
// Both searches run the same native find_all: one at once, the other as the work function of a job
// that carries the resource as input and its reference as parent. Creation from a location has
// only a synchronous form.
b::Attached<ResourceDirectory, std::optional<ResourceDirectory>> create(b::ParentRef<Resource> resource,
                                                                        std::string_view location) {
  return b::attach(std::move(resource), ResourceDirectory::create(location));
}
b::Attached<ResourceDirectory, std::vector<ResourceDirectory>> find_all(b::ParentRef<Resource> resource) {
  return b::attach(std::move(resource), ResourceDirectory::find_all(resource.value()));
}

// ResourceDirectory::find_all needs nothing beyond the resource, so it serves as the work function
// itself, without an adapter or a bundled input.
b::ChildJob<ResourceDirectory, Resource, &ResourceDirectory::find_all> find_all_async(b::ParentRef<Resource> resource) {
  return {resource.value(), std::move(resource)};
}

const b::ClassDefinition<ResourceDirectory> kDefinition{
    b::static_method<&create>("create"),
    b::static_method<&find_all>("findAll"),
    b::async_static_method<&find_all_async>("findAllAsync"),
    b::method<&ResourceDirectory::get_qualifiers>("getQualifiers"),
    b::parent_getter<ResourceDirectory>("getResource"),
    b::method<&ResourceDirectory::get_uri>("getUri"),
};

}  // namespace
}  // namespace tessaly::resource_directory
