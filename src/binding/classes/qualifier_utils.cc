// The `QualifierType` export and the static-only class `QualifierUtils`.
#include "binding/callback.h"
#include "binding/classes/classes.h"
#include "utils/qualifier/utils_impl/utils_impl.h"

namespace tessaly::utils::qualifier::utils_impl {
namespace {

namespace b = tessaly::binding;

// Offers the qualifier checks to JavaScript as static functions, along with an object listing the
// qualifier types. analyze turns each parsed qualifier into an object of two text members, while
// the is_ checks are bound directly. The type names in both analyze and the exported object come
// from qualifier_type_name, so a script can compare a qualifierType with a QualifierType entry.
std::vector<b::StringObject> analyze(std::string_view name) {
  std::vector<b::StringObject> result;
  for (auto& qualifier : analyze_qualifier(name)) {
    b::StringObject object;
    object.members.emplace_back("qualifierType", std::string(qualifier_type_name(qualifier.type)));
    object.members.emplace_back("qualifierValue", std::move(qualifier.value));
    result.push_back(std::move(object));
  }
  return result;
}

b::Result<napi_value> build_qualifier_type(napi_env env) {
  napi_value object = nullptr;
  napi_status s = napi_create_object(env, &object);
  if (s != napi_ok) return b::Error::from(s, "Failed to create napi object");
  // Each name serves as both key and value, so the entry for a type reads the same on either side.
  for (const QualifierType type : kQualifierTypes) {
    const std::string name(qualifier_type_name(type));
    napi_value value = nullptr;
    s = napi_create_string_utf8(env, name.data(), name.size(), &value);
    // The property is set only if its string was made, so s still holds the first failure when it
    // is checked below.
    if (s == napi_ok) s = napi_set_named_property(env, object, name.c_str(), value);
    // The message contains a NUL after 37 characters. The explicit length of 39 keeps that NUL and
    // the closing backquote; without it the string would end at the NUL.
    if (s != napi_ok) return b::Error::from(s, std::string("Failed to defined enum `QualifierType\0`", 39));
  }
  return object;
}

const b::ExportDefinition kQualifierType{"QualifierType", &build_qualifier_type};

const b::ClassDefinition<b::QualifierUtils> kDefinition{
    b::static_method<&analyze>("analyzeQualifier"),
    b::static_method<&is_color_mode>("isColorMode"),
    b::static_method<&is_device_type>("isDeviceType"),
    b::static_method<&is_language_code>("isLanguageCode"),
    b::static_method<&is_mcc>("isMcc"),
    b::static_method<&is_mcc_code>("isMccCode"),
    b::static_method<&is_mnc>("isMnc"),
    b::static_method<&is_mnc_code>("isMncCode"),
    b::static_method<&is_orientation>("isOrientation"),
    b::static_method<&is_region_code>("isRegionCode"),
    b::static_method<&is_screen_density>("isScreenDensity"),
};

}  // namespace
}  // namespace tessaly::utils::qualifier::utils_impl
