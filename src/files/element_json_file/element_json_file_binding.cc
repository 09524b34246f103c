// The JavaScript class `ElementJsonFile`.
#include "binding/callback.h"
#include "files/element_json_file/element_json_file.h"

namespace tessaly::files::element_json_file {
namespace {

namespace b = tessaly::binding;
using element_directory::ElementDirectory;

// The path is used as given and is not checked to lie inside the directory, which only becomes the
// parent.
std::optional<b::Node<ElementJsonFile>> create(b::ParentRef<ElementDirectory> directory, std::string_view path) {
  return b::attach(std::move(directory), ElementJsonFile::create(path));
}
// The parent is copied, not moved: the order in which arguments are evaluated is unspecified, and
// a move could come before directory.value().
b::Result<std::vector<b::Node<ElementJsonFile>>> find_all(b::ParentRef<ElementDirectory> directory) {
  return b::attach(directory, ElementJsonFile::find_all(directory.value()));
}

// getContent and parse answer from the text last taken, so a change on disk shows only after
// reload.
const b::ClassDefinition<ElementJsonFile> kDefinition{
    b::static_method<&create, 2>("create"),
    b::static_method<&find_all, 2>("findAll"),
    b::method<&ElementJsonFile::get_content, 0>("getContent"),
    b::method<&b::parent_of<ElementJsonFile>, 1>("getElementDirectory"),
    b::method<&ElementJsonFile::get_uri, 0>("getUri"),
    b::method<&ElementJsonFile::parse, 0>("parse"),
    b::static_method<&ElementJsonFile::reload, 1>("reload"),
};

}  // namespace
}  // namespace tessaly::files::element_json_file
