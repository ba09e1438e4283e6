#pragma once
// Text rules of the Excel and CSV import: splitting a CSV line into fields, counting a character, removing
// blanks and trimming. Texts are UTF-8; a "character" is one code point (one to four bytes).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace harvelo::import {

// Removes blanks and control characters (every byte up to 32) at both ends.
std::string TrimText(std::string_view text);

// The fields of `line`, split at `delimiter`. An empty line or a negative `maxCount` gives no field; an empty
// delimiter gives the whole line as one field. With `maxCount` > 0 the field number `maxCount` runs to the end
// of the line (further delimiters included). A delimiter at the very end starts no further field; two in a
// row give an empty field. Each field is trimmed; a leading text marker is removed, and a closing one when it
// is the only marker left (at the field's end); then the field is trimmed again. The text marker does not
// protect a delimiter.
std::vector<std::string> SplitFields(std::string_view delimiter, std::string_view textMarker, std::string_view line,
                                     long long maxCount);

// How often the one character `character` occurs in `text`; 0 when `character` is empty or longer than one
// character.
std::size_t CountChar(std::string_view text, std::string_view character);

// The text without its blanks (character 32); nothing else is removed.
std::string RemoveBlanks(std::string_view text);

// True when `text` is exactly one character.
bool IsOneCharacter(std::string_view text);

// Characters `start` (counted from 1) to `start + count - 1` of the text, as far as it has them.
std::string CopyChars(std::string_view text, std::size_t start, std::size_t count = std::string_view::npos);

// Position (from 1) of the first `needle` in `text` counted in characters; 0 when absent.
std::size_t CharPos(std::string_view needle, std::string_view text);

// Removes every occurrence of `c`.
std::string RemoveByte(std::string_view text, char c);

}  // namespace harvelo::import
