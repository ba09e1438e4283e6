#include "platform/automation/json_variant.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/automation/automation_error.h"

namespace harvelo::automation {

namespace {

Variant scalar(const nlohmann::json& value, const std::string& where) {
  if (value.is_string()) return Variant::string(value.get<std::string>());
  if (value.is_boolean()) return Variant::boolean(value.get<bool>());
  if (value.is_null()) return Variant::null();
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      const auto number = value.get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return Variant::int32(static_cast<std::int32_t>(number));
      }
      return Variant::real(static_cast<double>(number));
    }
    const auto number = value.get<std::int64_t>();
    if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max()) {
      return Variant::int32(static_cast<std::int32_t>(number));
    }
    return Variant::real(static_cast<double>(number));
  }
  if (value.is_number()) return Variant::real(value.get<double>());
  throw AutomationError(where + " must be a text, a number, true, false, null or a list of these, not " +
                        std::string(value.type_name()));
}

}  // namespace

Variant variantFromJson(const nlohmann::json& value, const std::string& where) {
  if (!value.is_array()) return scalar(value, where);
  std::vector<Variant> elements;
  elements.reserve(value.size());
  for (const auto& element : value) {
    if (element.is_array()) throw AutomationError(where + " must not hold a list inside a list");
    elements.push_back(scalar(element, where));
  }
  return Variant::array(0, std::move(elements));
}

}  // namespace harvelo::automation
