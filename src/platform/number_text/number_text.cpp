#include "platform/number_text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace harvelo {

std::string numberToText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
  if (value == std::trunc(value) && std::fabs(value) < kExactIntegerLimit) {
    return std::to_string(static_cast<std::int64_t>(value));  // also turns -0.0 into "0"
  }
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace harvelo
