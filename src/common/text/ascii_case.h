#pragma once
// Case rules for names (fields, tables, keys, sections, file masks): only the ASCII letters A-Z and a-z have
// case; every other byte, UTF-8 sequences included, stands as it is. Independent of the process locale.
#include <string>
#include <string_view>

namespace harvelo::text {

inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace harvelo::text
