/*
 * Guesses the column type of imported text values. ClassifyValue sorts one value's characters into
 * digits, blanks or ASCII letters, and other characters taken as separators, then picks Text,
 * Integer, Float or Date. MergeClass widens a running class value by value, and DetectClass folds
 * a whole column through it.
 */
#include "tablekeeper/import/value_classes.h"

#include <algorithm>
#include <string>

#include "common/text/utf8.h"

namespace harvelo::tablekeeper {

ClassifiedValue ClassifyValue(std::string_view value) {
  bool digit = false, blankOrLetter = false, repeated = false;
  std::vector<std::string_view> seen;
  std::size_t length = 0;
  // Every character that is not an ASCII digit, blank or letter counts as a separator, including
  // multi-byte ones, so "5ä" ends as Text.
  for (std::size_t i = 0; i < value.size();) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    std::size_t n = c < 0x80 ? 1 : text::readUtf8Sequence(value, i).length;
    ++length;
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      blankOrLetter = true;
    } else {
      std::string_view sep = value.substr(i, n);
      if (std::find(seen.begin(), seen.end(), sep) != seen.end())
        repeated = true;
      else
        seen.push_back(sep);
    }
    i += n;
  }
  ClassifiedValue result;
  result.length = static_cast<std::uint16_t>(std::min<std::size_t>(length, 0xFFFF));
  // Examples: "12" and "-3" are Integer, "1.5" and "-1.5" are Float, "1/2/99" is Date, while
  // "1.2.3" (repeated point) and "1,5" are Text.
  if (!digit || blankOrLetter) {
    result.valueClass = ValueClass::Text;
  } else if (seen.empty()) {
    result.valueClass = ValueClass::Integer;
  } else if (seen.size() == 1) {
    std::string_view sep = seen[0];
    if (repeated && sep != "/")
      result.valueClass = ValueClass::Text;
    else if (sep == "-")
      result.valueClass = ValueClass::Integer;
    else if (sep == ".")
      result.valueClass = ValueClass::Float;
    else if (sep == "/")
      result.valueClass = ValueClass::Date;
    else
      result.valueClass = ValueClass::Text;
  } else {
    bool minus = std::find(seen.begin(), seen.end(), "-") != seen.end();
    bool point = std::find(seen.begin(), seen.end(), ".") != seen.end();
    result.valueClass = minus && point ? ValueClass::Float : ValueClass::Text;
  }
  return result;
}

void MergeClass(std::optional<ClassifiedValue>& running, ClassifiedValue value) {
  if (!running) {
    running = value;
    return;
  }
  // Integer mixed with Float becomes Float; any other mix, such as Date with Integer, becomes
  // Text.
  if (running->valueClass != value.valueClass) {
    bool numbers = (running->valueClass == ValueClass::Integer || running->valueClass == ValueClass::Float) &&
                   (value.valueClass == ValueClass::Integer || value.valueClass == ValueClass::Float);
    running->valueClass = numbers ? ValueClass::Float : ValueClass::Text;
  }
  running->length = std::max(running->length, value.length);
}

// An empty list of values gives no class at all.
std::optional<ClassifiedValue> DetectClass(const std::vector<std::string_view>& values) {
  std::optional<ClassifiedValue> result;
  for (auto v : values) MergeClass(result, ClassifyValue(v));
  return result;
}

}  // namespace harvelo::tablekeeper
