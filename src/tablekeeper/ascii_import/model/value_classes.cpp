/*
 * Sorts single text values into text, integer, float or date by the kinds of characters they hold,
 * and folds the values of a column into one class. DetectClass runs ClassifyValue on each value
 * and merges the results with MergeClass: integer and float widen to float, and any other mix
 * becomes text.
 */
#include "tablekeeper/ascii_import/model/value_classes.h"

#include <algorithm>
#include <string>

#include "common/text/utf8.h"

namespace harvelo::tablekeeper {

namespace {

// A number is never written with a leading zero: "0" followed by another digit (after an optional "-") is
// a postcode, a telephone number or a key, which only a text keeps as it is.
bool hasLeadingZero(std::string_view value) {
  if (!value.empty() && value.front() == '-') value.remove_prefix(1);
  return value.size() >= 2 && value[0] == '0' && value[1] >= '0' && value[1] <= '9';
}

}  // namespace

ClassifiedValue ClassifyValue(std::string_view value) {
  bool digit = false, blankOrLetter = false;
  std::string_view first;       // the first separator
  std::size_t separators = 0;   // separator characters
  bool oneKind = true;          // every separator equals the first
  bool minus = false, point = false;
  std::size_t length = 0;
  for (std::size_t i = 0; i < value.size();) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    // A multi-byte UTF-8 character is stepped over whole and counted once in length, so a
    // non-ASCII character is one separator however many bytes it has.
    std::size_t n = c < 0x80 ? 1 : text::readUtf8Sequence(value, i).length;
    ++length;
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      blankOrLetter = true;
    } else {
      std::string_view sep = value.substr(i, n);
      // first keeps the whole byte sequence, so non-ASCII separators compare by all their bytes.
      if (separators++ == 0) first = sep;
      oneKind = oneKind && sep == first;
      minus = minus || sep == "-";
      point = point || sep == ".";
    }
    i += n;
  }
  ClassifiedValue result;
  // The character count is clamped to 65535 to fit the 16-bit length.
  result.length = static_cast<std::uint16_t>(std::min<std::size_t>(length, 0xFFFF));
  if (!digit || blankOrLetter) {
    result.valueClass = ValueClass::Text;
  } else if (separators == 0) {
    result.valueClass = ValueClass::Integer;
  } else if (oneKind) {
    // "1.2.3" and "1-2-3" become text here, while "1/2/3" goes on to be a date.
    if (separators > 1 && first != "/")
      result.valueClass = ValueClass::Text;
    else if (first == "-")
      result.valueClass = ValueClass::Integer;
    else if (first == ".")
      result.valueClass = ValueClass::Float;
    else if (first == "/")
      result.valueClass = ValueClass::Date;
    else
      result.valueClass = ValueClass::Text;
  } else {
    // For example "-1.5" has the separators "-" and ".", so it is a float; "1,5-2" has no "." and
    // stays text.
    result.valueClass = minus && point ? ValueClass::Float : ValueClass::Text;
  }
  // This runs after the class is chosen, so "007" (integer) and "-01.5" (float) turn into text.
  // "0.5" stays a float because its second character is not a digit.
  if ((result.valueClass == ValueClass::Integer || result.valueClass == ValueClass::Float) && hasLeadingZero(value))
    result.valueClass = ValueClass::Text;
  return result;
}

void MergeClass(std::optional<ClassifiedValue>& running, ClassifiedValue value) {
  if (!running) {
    running = value;
    return;
  }
  if (running->valueClass != value.valueClass) {
    bool numbers = (running->valueClass == ValueClass::Integer || running->valueClass == ValueClass::Float) &&
                   (value.valueClass == ValueClass::Integer || value.valueClass == ValueClass::Float);
    // For example a running integer meeting a float gives float, and an integer meeting a date
    // gives text. Text differs from every number class, so a text column never turns back into a
    // number.
    running->valueClass = numbers ? ValueClass::Float : ValueClass::Text;
  }
  // The length grows to the longest value whatever the class turns out to be.
  running->length = std::max(running->length, value.length);
}

std::optional<ClassifiedValue> DetectClass(const std::vector<std::string_view>& values) {
  std::optional<ClassifiedValue> result;
  // An empty list never calls MergeClass, so the result stays std::nullopt.
  for (auto v : values) MergeClass(result, ClassifyValue(v));
  return result;
}

}  // namespace harvelo::tablekeeper
