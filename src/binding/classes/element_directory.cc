// The JavaScript class `ElementDirectory`.
#include "element_directory/element_directory.h"
#include "binding/async.h"
#include "binding/callback.h"
#include "binding/classes/classes.h"

namespace tessaly::element_directory {
namespace {

namespace b = tessaly::binding;
using resource_directory::ResourceDirectory;

b::Attached<ElementDirectory, std::optional<ElementDirectory>> from(b::ParentRef<ResourceDirectory> directory) {
  auto element_directory = ElementDirectory::from(directory.value());
  return b::attach(std::move(directory), std::move(element_directory));
}

b::ChildJob<ElementDirectory, ResourceDirectory, &ElementDirectory::from> from_async(
    b::ParentRef<ResourceDirectory> directory) {
  return {directory.value(), std::move(directory)};
}

const b::ClassDefinition<ElementDirectory> kDefinition{
    b::static_method<&from>("from"),
    b::async_static_method<&from_async>("fromAsync"),
    b::parent_getter<ElementDirectory>("getResourceDirectory"),
    b::method<&ElementDirectory::get_uri>("getUri"),
};

}  // namespace
}  // namespace tessaly::element_directory
