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
/// builder of lib/json_value_builder.cjs from one description of the whole value (JsonDescription),
/// when the loader has handed it over and the value can be described; else, and while that builder
/// runs, by one Node-API call per value and member.
Result<napi_value> json_result(napi_env env, const utils::json::JsonValue& value);

/// [[Set]] of the member `key` (any text, NUL included) on `object`.
Result<void> set_member(napi_env env, napi_value object, std::string_view key, napi_value value);

}  // namespace tessaly::binding
