// The JavaScript class `ElementDirectory`.
#include "binding/callback.h"
#include "element_directory/element_directory.h"

namespace tessaly::element_directory {
namespace {

namespace b = tessaly::binding;
using resource_directory::ResourceDirectory;

std::optional<b::Node<ElementDirectory>> from(b::ParentRef<ResourceDirectory> directory) {
  auto element_directory = ElementDirectory::from(directory.value());
  return b::attach(std::move(directory), std::move(element_directory));
}

const b::ClassDefinition<ElementDirectory> kDefinition{
    b::static_method<&from, 1>("from"),
    b::method<&b::parent_of<ElementDirectory>, 1>("getResourceDirectory"),
    b::method<&ElementDirectory::get_uri, 0>("getUri"),
};

}  // namespace
}  // namespace tessaly::element_directory
