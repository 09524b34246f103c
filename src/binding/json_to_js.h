// JsonValue to JavaScript: the one rule by which parsed values (build profiles, element files,
// qualifiers) reach the caller.
#pragma once

#include <string_view>

#include <node_api.h>

#include "binding/error.h"
#include "utils/json/json_value.h"

namespace tessaly::binding {

/// `value` as JavaScript: null, booleans, numbers, strings, arrays and plain objects whose members are
/// set in key order ([[Set]], as assignment would; "__proto__" as an own data property). Made by the
/// function prepare_json_builder compiled, from one description of the whole value, when it can be;
/// else, and while that function runs, by one Node-API call per value and member.
Result<napi_value> json_result(napi_env env, const utils::json::JsonValue& value);

/// Compiles the JavaScript function that makes JSON values from their description, for this load of the
/// module in `env`, and keeps it with what the conversions reuse as the environment's instance data
/// (which nothing else of the module uses), given back when the environment ends. The function takes
/// the built-ins it calls now. Without it (the script failed) every value is converted by Node-API calls
/// alone.
void prepare_json_builder(napi_env env);

/// [[Set]] of the member `key` (any text, NUL included) on `object`.
Result<void> set_member(napi_env env, napi_value object, std::string_view key, napi_value value);

}  // namespace tessaly::binding
