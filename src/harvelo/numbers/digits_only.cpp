#include "harvelo/numbers/digits_only.h"

namespace harvelo::numbers {

std::string DigitsOnly(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

}  // namespace harvelo::numbers
