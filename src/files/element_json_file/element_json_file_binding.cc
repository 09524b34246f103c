// The JavaScript class `ElementJsonFile`.
#include "binding/callback.h"
#include "files/element_json_file/element_json_file.h"

namespace tessaly::files::element_json_file {
namespace {

namespace b = tessaly::binding;

const b::ClassDefinition<ElementJsonFile> kDefinition{
    b::static_method<&ElementJsonFile::create, 2>("create"),
    b::static_method<&ElementJsonFile::find_all, 2>("findAll"),
    b::method<&ElementJsonFile::get_content, 0>("getContent"),
    b::method<&ElementJsonFile::get_element_directory, 1>("getElementDirectory"),
    b::method<&ElementJsonFile::get_uri, 0>("getUri"),
    b::method<&ElementJsonFile::parse, 0>("parse"),
    b::static_method<&ElementJsonFile::reload, 1>("reload"),
};

}  // namespace
}  // namespace tessaly::files::element_json_file
