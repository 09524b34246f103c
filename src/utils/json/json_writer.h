// JSON text of a JsonValue: compact, members in the object's (byte) order, doubles in shortest round-trip form.
#pragma once

#include <string>

#include "utils/json/json_value.h"

namespace tessaly::utils::json {

/// The value as JSON text (RFC 8259) without insignificant white space.
///
/// - Integers are written in decimal. Doubles use the shortest form that reads back to the same value;
///   a form without ".", "e" or "E" gets ".0" appended, so a double never reads back as an integer
///   (negative zero is written "-0.0"). A non-finite double, which a JsonValue should not hold, is
///   written as null.
/// - Strings escape '"', '\\' and every control character below U+0020; other text is copied as
///   UTF-8. A string that is not valid UTF-8 is written with each invalid part replaced by U+FFFD.
/// - Works with an explicit stack, so the depth of the value is limited by memory only.
std::string write_json(const JsonValue& value);

}  // namespace tessaly::utils::json
