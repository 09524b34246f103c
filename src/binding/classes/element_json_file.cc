// The JavaScript class `ElementJsonFile`.
#include "files/element_json_file/element_json_file.h"
#include "binding/async.h"
#include "binding/callback.h"
#include "binding/classes/classes.h"

namespace tessaly::files::element_json_file {
namespace {

namespace b = tessaly::binding;
using element_directory::ElementDirectory;

b::Attached<ElementJsonFile, std::optional<ElementJsonFile>> create(b::ParentRef<ElementDirectory> directory,
                                                                    std::string_view path) {
  return b::attach(std::move(directory), ElementJsonFile::create(path));
}
b::Attached<ElementJsonFile, std::vector<ElementJsonFile>> find_all(b::ParentRef<ElementDirectory> directory) {
  return b::attach(std::move(directory), ElementJsonFile::find_all(directory.value()));
}

std::optional<ElementJsonFile> create_at(const std::string& path) { return ElementJsonFile::create(path); }
void replace(ElementJsonFile& file, std::shared_ptr<const FileText>&& content, utils::reload::Ticket ticket) {
  file.take_reloaded(std::move(content), ticket);
}

b::ChildJob<ElementJsonFile, ElementDirectory, &ElementJsonFile::find_all> find_all_async(
    b::ParentRef<ElementDirectory> directory) {
  return {directory.value(), std::move(directory)};
}
b::ChildJob<ElementJsonFile, std::string, &create_at> create_async(b::ParentRef<ElementDirectory> directory,
                                                                   std::string_view path) {
  return {std::string(path), std::move(directory)};
}
b::UpdateJob<ElementJsonFile, std::string, &ElementJsonFile::read_content, &replace> reload_async(
    b::Kept<ElementJsonFile> file) {
  std::string path = file.value().uri.fs_path_text();
  const utils::reload::Ticket ticket = file.get().value.reloads.begin();
  return {std::move(file), std::move(path), ticket};
}

const b::ClassDefinition<ElementJsonFile> kDefinition{
    b::static_method<&create>("create"),
    b::async_static_method<&create_async>("createAsync"),
    b::static_method<&find_all>("findAll"),
    b::async_static_method<&find_all_async>("findAllAsync"),
    b::method<&ElementJsonFile::get_content>("getContent"),
    b::parent_getter<ElementJsonFile>("getElementDirectory"),
    b::method<&ElementJsonFile::get_uri>("getUri"),
    b::method<&ElementJsonFile::parse>("parse"),
    b::static_method<&b::reload_and_claim<&ElementJsonFile::reload, ElementJsonFile>>("reload"),
    b::async_static_method<&reload_async>("reloadAsync"),
};

}  // namespace
}  // namespace tessaly::files::element_json_file
