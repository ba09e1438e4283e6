#pragma once
// Conversion between UTF-8 and UTF-16LE bytes (registry exports, ODBC wide-character calls).
#include <string>
#include <string_view>

namespace harvelo::text {

// UTF-16LE bytes to UTF-8; an odd last byte is dropped, unpaired surrogates become U+FFFD.
std::string utf16leToUtf8(std::string_view bytes);
// UTF-8 to UTF-16LE bytes; bytes that are not valid UTF-8 become U+FFFD.
std::string utf8ToUtf16le(std::string_view text);

}  // namespace harvelo::text
