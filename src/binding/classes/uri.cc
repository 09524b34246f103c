// The JavaScript class `Uri`: static factories, component getters, isEqual and toString.
#include "utils/uri/uri.h"
#include "binding/callback.h"
#include "binding/classes/classes.h"
#include "utils/text/utf8.h"

namespace tessaly::utils::uri {
namespace {

namespace b = tessaly::binding;

b::U16 port(const Uri& uri) { return {uri.port()}; }
/// The local path as text: the stored path itself when it is valid UTF-8 (nearly always), else a copy
/// with the invalid bytes replaced.
b::TextResult fs_path(const Uri& uri) {
  const std::string& path = uri.fs_path();
  if (utils::text::is_valid_utf8(path)) return b::TextResult{path};
  return b::TextResult(uri.fs_path_text());
}
const std::string& to_string(const Uri& uri) { return uri.to_string(); }
// The factories of JavaScript read paths and write fs_path in the style of the system the module runs on.
Uri file(std::string_view path) { return Uri::file(path); }
Uri parse(std::string_view value) { return Uri::parse(value); }

const b::ClassDefinition<Uri> kDefinition{
    b::static_method<&Uri::basename>("basename"),
    b::static_method<&Uri::dirname>("dirname"),
    b::static_method<&file>("file"),
    b::getter<&Uri::fragment>("fragment"),
    b::getter<&fs_path>("fsPath"),
    b::getter<&Uri::host>("host"),
    b::method<&Uri::is_equal>("isEqual"),
    b::static_method<&parse>("parse"),
    b::getter<&Uri::password>("password"),
    b::getter<&Uri::path>("path"),
    b::getter<&port>("port"),
    b::getter<&Uri::query>("query"),
    b::getter<&Uri::scheme>("scheme"),
    b::method<&to_string>("toString"),
    b::getter<&Uri::username>("username"),
};

}  // namespace
}  // namespace tessaly::utils::uri
