#pragma once
// Decoding of INI file bytes into the UTF-8 text the programs work with.
#include <string>
#include <string_view>

#include "common/text/utf8.h"

namespace harvelo::ini_detail {

enum class SourceEncoding { Utf8, Utf8WithBom, Utf16Le, Utf16Be, Windows1252 };

struct DecodedText {
  std::string utf8;
  SourceEncoding encoding = SourceEncoding::Utf8;
};

// Well-formed UTF-8 test of the shared text helpers, under the name the INI engine's callers use.
using text::isValidUtf8;

// A UTF-8 byte-order mark is dropped; a UTF-16 byte-order mark selects UTF-16 in that byte order; otherwise
// valid UTF-8 stays as it is and anything else is read as Windows-1252. Never fails: bytes that cannot be
// converted become U+FFFD (UTF-16) or the control character of the same number (the five bytes Windows-1252
// leaves undefined).
DecodedText decodeIniText(std::string_view bytes);

}  // namespace harvelo::ini_detail
