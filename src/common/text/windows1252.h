#pragma once
// Windows-1252, the code page of text that Windows programs write (job files, CSV exports of Excel).
#include <string>
#include <string_view>

namespace harvelo::text {

// Windows-1252 bytes to UTF-8. Never fails: the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become the control characters of the same number, as Windows converts them.
std::string windows1252ToUtf8(std::string_view bytes);

}  // namespace harvelo::text
