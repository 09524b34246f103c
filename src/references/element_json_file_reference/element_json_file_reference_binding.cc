// The native half of the JavaScript class `ElementJsonFileReference`: a function, set on the native
// module's exports as "__elementJsonFileEntries", that gives the entries of an element file packed as
// { count, texts: string, fields: Uint32Array }, and its asynchronous twin "__elementJsonFileEntriesAsync",
// which gives a promise of the same. lib/index.cjs hands both to the class and exports neither.
#include <cstring>

#include "binding/async.h"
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

/// The search of entries_async: the file's text as it was when the call was made, searched on the pool
/// with the file's parser; the ParentRef keeps the file (and with it the parser) alive until then.
class EntriesJob {
 public:
  explicit EntriesJob(b::ParentRef<files::element_json_file::ElementJsonFile> file)
      : content_(file.value().content), file_(std::move(file)) {}

  void run() { packed_.emplace(find_all_packed(file_.value(), *content_)); }
  utils::result::Result<PackedEntries> finish() { return *std::move(packed_); }

 private:
  std::shared_ptr<const std::string> content_;
  b::ParentRef<files::element_json_file::ElementJsonFile> file_;
  std::optional<utils::result::Result<PackedEntries>> packed_;
};

EntriesJob entries_async(b::ParentRef<files::element_json_file::ElementJsonFile> file) {
  return EntriesJob(std::move(file));
}

template <napi_callback Callback>
b::Result<napi_value> build_function(napi_env env) {
  napi_value function = nullptr;
  const napi_status s = napi_create_function(env, "entries", NAPI_AUTO_LENGTH, Callback, nullptr, &function);
  if (s != napi_ok) return b::Error::from(s, "Failed to create the entries function");
  return function;
}

const b::ExportDefinition kEntries{"__elementJsonFileEntries", &build_function<&b::entry<&entries, false, 2>>};
/// The same packed result as a promise, the search done on the libuv pool.
const b::ExportDefinition kEntriesAsync{"__elementJsonFileEntriesAsync",
                                        &build_function<&b::async_entry<&entries_async, 2>>};

}  // namespace
}  // namespace tessaly::references::element_json_file_reference
