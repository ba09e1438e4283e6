#pragma once
#include <string>
#include <string_view>

namespace harvelo::numbers {

// The characters "0" to "9" of `text` in their order; nothing else. A text without digits gives "".
std::string DigitsOnly(std::string_view text);

}  // namespace harvelo::numbers
