#pragma once
// Splits the text of a JSON object at the elements of one of its arrays, so that they can be parsed apart
// (and at once). The split follows the grammar alone: what it gives is a JSON document exactly when the
// rest (`rest`, the text with the array emptied) and every element parse on their own.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harvelo::automation {

struct JsonListSplit {
  std::string rest;                       // the text with the array written as []
  std::vector<std::string_view> elements;  // the text of each element, in order
};

// Nothing unless the text holds no NUL byte and is an object (after an optional UTF-8 byte order mark)
// with exactly one member spelt `name` without escapes, no member name with an escape, and that member's
// value an array whose elements are separated by single commas. The elements refer to `text`.
std::optional<JsonListSplit> splitJsonList(std::string_view text, std::string_view name);

}  // namespace harvelo::automation
