#pragma once
// Values of the JSON stores as automation variants.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/variant/variant.h"

namespace harvelo::automation {

// A text gives String, a whole number Int32 (Double when it does not fit), any other number Double, true and
// false Bool, null Null, and an array of such values a zero-based Array. Objects and arrays inside arrays
// throw AutomationError naming `where`.
Variant variantFromJson(const nlohmann::json& value, const std::string& where);

}  // namespace harvelo::automation
