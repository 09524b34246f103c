// The JavaScript class `ElementDirectory`.
#include "binding/callback.h"
#include "element_directory/element_directory.h"

namespace tessaly::element_directory {
namespace {

namespace b = tessaly::binding;

const b::ClassDefinition<ElementDirectory> kDefinition{
    b::static_method<&ElementDirectory::from, 1>("from"),
    b::method<&ElementDirectory::get_resource_directory, 1>("getResourceDirectory"),
    b::method<&ElementDirectory::get_uri, 0>("getUri"),
};

}  // namespace
}  // namespace tessaly::element_directory
