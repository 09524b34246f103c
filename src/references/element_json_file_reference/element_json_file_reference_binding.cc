// The JavaScript class `ElementJsonFileReference`.
#include "binding/callback.h"
#include "references/element_json_file_reference/element_json_file_reference.h"

namespace tessaly::references::element_json_file_reference {
namespace {

namespace b = tessaly::binding;
using files::element_json_file::ElementJsonFile;
using R = ElementJsonFileReference;

/// The snapshot of one findAll call, holding the one ParentRef to the file that all its references keep.
struct FileSnapshot final : EntrySnapshot {
  b::ParentRef<ElementJsonFile> file;
};

utils::result::Result<std::vector<R>> find_all(b::ParentRef<ElementJsonFile> file) {
  auto snapshot = std::make_unique<FileSnapshot>();
  const ElementJsonFile& value = file.value();
  // No JavaScript runs until the references are made, so nothing can reload the file meanwhile.
  snapshot->file = std::move(file);
  return R::find_all(value, std::move(snapshot));
}
/// Every reference is made by find_all above, so its snapshot is a FileSnapshot.
const b::ParentRef<ElementJsonFile>& element_json_file(const R& r) {
  return static_cast<const FileSnapshot&>(r.get_snapshot()).file;
}
// The two reference forms are joined while they are converted, without a text of their own.
b::JoinedText ets_format(const R& r) { return {r.ets_format(), 4}; }
b::JoinedText json_format(const R& r) { return {r.json_format(), 4}; }

const b::ClassDefinition<R> kDefinition{
    b::static_method<&find_all, 2>("findAll"),
    b::method<&element_json_file, 1>("getElementJsonFile"),
    b::method<&R::get_element_type, 0>("getElementType"),
    b::method<&R::get_full_element_type, 0>("getFullElementType"),
    b::method<&R::get_name_end, 0>("getNameEnd"),
    b::method<&R::get_name_full_text, 0>("getNameFullText"),
    b::method<&R::get_name_start, 0>("getNameStart"),
    b::method<&R::get_name_text, 0>("getNameText"),
    b::method<&R::get_value_end, 0>("getValueEnd"),
    b::method<&R::get_value_full_text, 0>("getValueFullText"),
    b::method<&R::get_value_start, 0>("getValueStart"),
    b::method<&R::get_value_text, 0>("getValueText"),
    b::method<&ets_format, 0>("toEtsFormat"),
    b::method<&json_format, 0>("toJsonFormat"),
};

}  // namespace
}  // namespace tessaly::references::element_json_file_reference
