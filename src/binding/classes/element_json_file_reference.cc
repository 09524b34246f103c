// The native half of the JavaScript class `ElementJsonFileReference`: a function, set on the native
// module's exports as "__elementJsonFileEntries", that gives the entries of an element file packed as
// { count, names: string, values: Uint8Array, fields: Uint32Array } (values: the UTF-8 bytes of the
// value tokens, in the buffer of the numbers), and its asynchronous twin
// "__elementJsonFileEntriesAsync", which gives a promise of the same. lib/index.cjs hands both to the
// class and exports neither. A third, "__elementJsonTextEntries", gives the same packed result for a
// text (the content of an element file that an editor holds unsaved); lib/index.cjs hands it to the
// package-internal entriesOfText (lib/internal.cjs), which no package export reaches.
#include <cstring>
#include <utility>

#include "binding/async.h"
#include "binding/callback.h"
#include "binding/classes/classes.h"
#include "references/element_json_file_reference/element_json_file_reference.h"
#include "utils/platform/memory.h"

namespace tessaly::binding {
namespace {

namespace r = references::element_json_file_reference;

/// The JavaScript string of `text`. (Tried: handing the texts over as external strings, made over the
/// module's memory without a copy, where the host offers them: the request took 2-4 % longer and
/// its peak memory grew by about 10 MB, the strings' finalizers and the engine's table of external
/// strings costing more than the copy.)
Result<napi_value> packed_string(napi_env env, const r::PackedText& text) {
  napi_value value = nullptr;
  const napi_status s = text.wide()
                            ? napi_create_string_utf16(env, text.utf16().data(), text.utf16().size(), &value)
                            : napi_create_string_latin1(env, text.narrow().data(), text.narrow().size(), &value);
  if (s != napi_ok) return Error::from(s, "Failed to convert the entries into JavaScript values");
  return value;
}

/// An ArrayBuffer of the first `bytes` bytes of `numbers`: a copy, or for a large file the vector's own
/// memory (a copy of tens of megabytes into fresh memory costs more than the one finalizer), where the
/// host allows external buffers.
Result<napi_value> buffer_of(napi_env env, std::vector<std::uint32_t>&& numbers, std::size_t bytes) {
  napi_value buffer = nullptr;
  if (bytes >= utils::platform::kHugePageBufferBytes) {
    auto* owned = new std::vector<std::uint32_t>(std::move(numbers));
    const auto free_numbers = [](napi_env, void*, void* hint) {
      delete static_cast<std::vector<std::uint32_t>*>(hint);
    };
    if (napi_create_external_arraybuffer(env, owned->data(), bytes, free_numbers, owned, &buffer) == napi_ok) {
      return buffer;
    }
    numbers = std::move(*owned);
    delete owned;
  }
  void* data = nullptr;
  const napi_status s = napi_create_arraybuffer(env, bytes, &data, &buffer);
  if (s != napi_ok) return Error::from(s, "Failed to convert the entries into JavaScript values");
  if (bytes != 0) std::memcpy(data, numbers.data(), bytes);
  return buffer;
}

}  // namespace

template <>
struct ToJs<references::element_json_file_reference::PackedEntries> {
  static Result<napi_value> convert(napi_env env, references::element_json_file_reference::PackedEntries&& p) {
    constexpr const char* kFailure = "Failed to convert the entries into JavaScript values";
    TRY(napi_value names, packed_string(env, p.names));
    // The numbers and the value bytes in one buffer, seen through two arrays: the values stay bytes
    // outside the engine's heap until a value is asked for.
    const std::size_t entries = p.size();
    const std::size_t numbers = p.fields.size();
    const std::size_t value_bytes = p.values.bytes().size();
    TRY(napi_value buffer, buffer_of(env, p.take_numbers_and_values(), numbers * sizeof(std::uint32_t) + value_bytes));
    napi_value fields = nullptr;
    napi_status s = napi_create_typedarray(env, napi_uint32_array, numbers, buffer, 0, &fields);
    if (s != napi_ok) return Error::from(s, kFailure);
    napi_value values = nullptr;
    s = napi_create_typedarray(env, napi_uint8_array, value_bytes, buffer, numbers * sizeof(std::uint32_t), &values);
    if (s != napi_ok) return Error::from(s, kFailure);
    // Defined, not assigned: setters that a caller put on Object.prototype never see the result.
    napi_value result = nullptr;
    s = napi_create_object(env, &result);
    if (s != napi_ok) return Error::from(s, kFailure);
    napi_value count = nullptr;
    s = napi_create_uint32(env, static_cast<std::uint32_t>(entries), &count);
    if (s != napi_ok) return Error::from(s, kFailure);
    const napi_property_descriptor members[] = {
        {"count", nullptr, nullptr, nullptr, nullptr, count, napi_default, nullptr},
        {"names", nullptr, nullptr, nullptr, nullptr, names, napi_default, nullptr},
        {"values", nullptr, nullptr, nullptr, nullptr, values, napi_default, nullptr},
        {"fields", nullptr, nullptr, nullptr, nullptr, fields, napi_default, nullptr},
    };
    s = napi_define_properties(env, result, 4, members);
    if (s != napi_ok) return Error::from(s, kFailure);
    return result;
  }
};

/// A JavaScript function kept for the length of an asynchronous call (never fails to convert: whatever
/// the value is, calling it later is what fails).
class KeptFunction {
 public:
  explicit KeptFunction(HeldObject held) noexcept : held_(std::move(held)) {}
  Result<napi_value> value() const { return held_.object(); }

 private:
  HeldObject held_;
};

template <>
struct Arg<KeptFunction> {
  using Stored = KeptFunction;
  static Result<Stored> from(napi_env env, napi_value v) {
    napi_ref ref = nullptr;
    const napi_status s = napi_create_reference(env, v, 1, &ref);
    if (s != napi_ok) return Error::from(s, "Failed to ref napi reference");
    return KeptFunction(HeldObject(env, nullptr, ref));
  }
  static KeptFunction&& pass(Stored& s) { return std::move(s); }
};

/// The packed entries of a file handed to `finish` together with the file: what `finish(file, packed)`
/// returns is the result.
struct FinishedEntries {
  const ParentRef<files::element_json_file::ElementJsonFile>* file;
  const KeptFunction* finish;
  references::element_json_file_reference::PackedEntries packed;
};

template <>
struct ToJs<FinishedEntries> {
  static Result<napi_value> convert(napi_env env, FinishedEntries&& f) {
    TRY(napi_value packed, to_js(env, std::move(f.packed)));
    TRY(napi_value file, f.file->object());
    TRY(napi_value function, f.finish->value());
    napi_value undefined = nullptr;
    napi_status s = napi_get_undefined(env, &undefined);
    if (s != napi_ok) return Error::from(s, "Failed to get undefined");
    napi_value argv[2] = {file, packed};
    napi_value result = nullptr;
    s = napi_call_function(env, undefined, function, 2, argv, &result);
    // A failure here is an exception the function threw; it is pending, and the rejection takes it.
    if (s != napi_ok) return Error::from(s, "Failed to call the function that makes the entries");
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
/// with the file's parser; the ParentRef keeps the file (and with it the parser) alive until then. The
/// promise resolves to what `finish(file, packed)` returns, so that the class makes its entries without
/// a second promise per call.
class EntriesJob {
 public:
  EntriesJob(b::ParentRef<files::element_json_file::ElementJsonFile> file, b::KeptFunction finish)
      : content_(file.value().content), file_(std::move(file)), finish_(std::move(finish)) {}

  void run() { packed_.emplace(find_all_packed(file_.value(), *content_)); }
  /// The bytes to search, and about what a call costs besides: calls on small files share a work item.
  std::size_t cost() const noexcept { return content_->size() + 1024; }
  utils::result::Result<b::FinishedEntries> finish() {
    if (!*packed_) return std::move(*packed_).error();
    return b::FinishedEntries{&file_, &finish_, **std::move(packed_)};
  }

 private:
  std::shared_ptr<const std::string> content_;
  b::ParentRef<files::element_json_file::ElementJsonFile> file_;
  b::KeptFunction finish_;
  std::optional<utils::result::Result<PackedEntries>> packed_;
};

EntriesJob entries_async(b::ParentRef<files::element_json_file::ElementJsonFile> file, b::KeptFunction finish) {
  return EntriesJob(std::move(file), std::move(finish));
}

template <napi_callback Callback>
b::Result<napi_value> build_function(napi_env env) {
  napi_value function = nullptr;
  const napi_status s = napi_create_function(env, "entries", NAPI_AUTO_LENGTH, Callback, nullptr, &function);
  if (s != napi_ok) return b::Error::from(s, "Failed to create the entries function");
  return function;
}

const b::ExportDefinition kEntries{"__elementJsonFileEntries", &build_function<&b::entry<&entries, false>>};
/// The same packed result as a promise, the search done on the libuv pool, handed to the function that
/// is the second argument.
const b::ExportDefinition kEntriesAsync{"__elementJsonFileEntriesAsync",
                                        &build_function<&b::async_entry<&entries_async>>};
/// The packed entries of a text, searched on the calling thread. The text is read into the call's own
/// storage, which outlives the packing of the views into it.
const b::ExportDefinition kTextEntries{"__elementJsonTextEntries",
                                       &build_function<&b::entry<&find_all_packed_in_text, false>>};

}  // namespace
}  // namespace tessaly::references::element_json_file_reference
