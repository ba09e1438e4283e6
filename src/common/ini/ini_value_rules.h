#pragma once
// The reading rules of INI names and values.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace harvelo::ini_detail {

// Removes blanks and tabs at both ends.
std::string_view trimBlanks(std::string_view text);

// Lower-cases ASCII letters; the key under which names are compared.
std::string foldName(std::string_view name);

// The value as a reader sees it: the raw text after "=" cut at a NUL character, trimmed, one pair of
// matching quotes removed when at least two characters remain, and cut to maxLength characters (UTF-8 code
// points; a character is never split).
std::string readerValue(std::string_view raw, std::size_t maxLength);

// The text to write after "=" so that readerValue gives `value` back: the value itself, or the value in double
// quotes when the reader would lose something of it (blanks or tabs at either end, or a pair of matching
// quotes around it).
std::string quotedWhereNeeded(std::string_view value);

// A decimal integer with an optional sign, or "0x"/"0X" followed by up to eight hexadecimal digits (taken as
// a 32-bit pattern, so 0xFFFFFFFF is -1); blanks around it are allowed. Anything else, and decimal values
// outside the int range, give nothing.
std::optional<int> parseIniInteger(std::string_view text);

}  // namespace harvelo::ini_detail
