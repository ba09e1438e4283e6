#pragma once
// Small text rules of the job: ASCII upper-casing, blank trimming and the 50-character limit of stored
// field names.
#include <cstddef>
#include <string>
#include <string_view>

namespace harvelo::engine {

// Longest field or key name the job keeps; longer names are cut.
inline constexpr std::size_t kMaxFieldNameLength = 50;

// Upper-cases the ASCII letters; every other byte stays as it is.
std::string UpperAscii(std::string_view text);

// Removes blanks (and tabs) at both ends.
std::string TrimBlanks(std::string_view text);

// The first `maxChars` characters of UTF-8 text (a character is a code point; a sequence is never split).
std::string CutToChars(std::string_view text, std::size_t maxChars);

// A field or key name as the job stores it: cut to kMaxFieldNameLength characters.
inline std::string FieldName(std::string_view text) { return CutToChars(text, kMaxFieldNameLength); }

}  // namespace harvelo::engine
