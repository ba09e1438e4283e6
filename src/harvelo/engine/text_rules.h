#pragma once
// Small text rules of the job: ASCII upper-casing and blank trimming.
#include <string>
#include <string_view>

namespace harvelo::engine {

// Upper-cases the ASCII letters; every other byte stays as it is.
std::string UpperAscii(std::string_view text);

// Removes blanks (and tabs) at both ends.
std::string TrimBlanks(std::string_view text);

}  // namespace harvelo::engine
