// The JavaScript class `ElementDirectory`.
#include "binding/async.h"
#include "binding/callback.h"
#include "element_directory/element_directory.h"

namespace tessaly::element_directory {
namespace {

namespace b = tessaly::binding;
using resource_directory::ResourceDirectory;

std::optional<b::Node<ElementDirectory>> from(b::ParentRef<ResourceDirectory> directory) {
  // The lookup borrows the parent, so it has to finish before the next line moves `directory` into
  // the attached node.
  auto element_directory = ElementDirectory::from(directory.value());
  return b::attach(std::move(directory), std::move(element_directory));
}

b::ChildJob<ElementDirectory, ResourceDirectory, &ElementDirectory::from> from_async(
    b::ParentRef<ResourceDirectory> directory) {
  // Braced initialisers are evaluated left to right, so directory.value() is taken before the
  // parent reference can be moved from. Swapping the two would ask a moved-from reference for its
  // value.
  return {directory.value(), std::move(directory)};
}

const b::ClassDefinition<ElementDirectory> kDefinition{
    b::static_method<&from, 1>("from"),
    b::async_static_method<&from_async, 1>("fromAsync"),
    b::method<&b::parent_of<ElementDirectory>, 1>("getResourceDirectory"),
    b::method<&ElementDirectory::get_uri, 0>("getUri"),
};

}  // namespace
}  // namespace tessaly::element_directory
