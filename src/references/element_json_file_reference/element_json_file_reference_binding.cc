// The native half of the JavaScript class `ElementJsonFileReference`: one function, set on the native
// module's exports under kEntriesExport, that gives the entries of an element file packed as
// { count, texts: string, fields: Uint32Array }. lib/index.cjs hands it to the class and does not export it.
#include <cstring>

#include "binding/callback.h"
#include "references/element_json_file_reference/element_json_file_reference.h"

namespace tessaly::binding {

template <>
struct ToJs<references::element_json_file_reference::PackedEntries> {
  static Result<napi_value> convert(napi_env env, const references::element_json_file_reference::PackedEntries& p) {
    constexpr const char* kFailure = "Failed to convert the entries into JavaScript values";
    napi_value texts = nullptr;
    napi_status s = p.wide ? napi_create_string_utf16(env, p.utf16.data(), p.utf16.size(), &texts)
                           : napi_create_string_latin1(env, p.narrow.data(), p.narrow.size(), &texts);
    if (s != napi_ok) return Error::from(s, kFailure);
    const std::size_t bytes = p.fields.size() * sizeof(std::uint32_t);
    void* data = nullptr;
    napi_value buffer = nullptr;
    s = napi_create_arraybuffer(env, bytes, &data, &buffer);
    if (s != napi_ok) return Error::from(s, kFailure);
    if (bytes != 0) std::memcpy(data, p.fields.data(), bytes);
    napi_value fields = nullptr;
    s = napi_create_typedarray(env, napi_uint32_array, p.fields.size(), buffer, 0, &fields);
    if (s != napi_ok) return Error::from(s, kFailure);
    // Defined, not assigned: setters that a caller put on Object.prototype never see the result.
    napi_value result = nullptr;
    s = napi_create_object(env, &result);
    if (s != napi_ok) return Error::from(s, kFailure);
    napi_value count = nullptr;
    s = napi_create_uint32(env, static_cast<std::uint32_t>(p.size()), &count);
    if (s != napi_ok) return Error::from(s, kFailure);
    const napi_property_descriptor members[] = {
        {"count", nullptr, nullptr, nullptr, nullptr, count, napi_default, nullptr},
        {"texts", nullptr, nullptr, nullptr, nullptr, texts, napi_default, nullptr},
        {"fields", nullptr, nullptr, nullptr, nullptr, fields, napi_default, nullptr},
    };
    s = napi_define_properties(env, result, 3, members);
    if (s != napi_ok) return Error::from(s, kFailure);
    return result;
  }
};

}  // namespace tessaly::binding

namespace tessaly::references::element_json_file_reference {
namespace {

namespace b = tessaly::binding;

utils::result::Result<PackedEntries> entries(b::ParentRef<files::element_json_file::ElementJsonFile> file) {
  // No JavaScript runs until the result is made, so nothing can reload the file meanwhile.
  return find_all_packed(file.value());
}

b::Result<napi_value> build_entries(napi_env env) {
  napi_value function = nullptr;
  const napi_status s =
      napi_create_function(env, "entries", NAPI_AUTO_LENGTH, &b::entry<&entries, false, 2>, nullptr, &function);
  if (s != napi_ok) return b::Error::from(s, "Failed to create the entries function");
  return function;
}

const b::ExportDefinition kEntries{"__elementJsonFileEntries", &build_entries};

}  // namespace
}  // namespace tessaly::references::element_json_file_reference
