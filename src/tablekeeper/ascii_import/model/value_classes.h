#pragma once
// The data types the ASCII import detects in the values of a text file.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace harvelo::tablekeeper {

enum class ValueClass { Text, Integer, Float, Date };

struct ClassifiedValue {
  ValueClass valueClass = ValueClass::Text;
  std::uint16_t length = 0;  // characters
};

// Scans the value once: a digit somewhere, a blank or ASCII letter somewhere, and every other character a
// separator (characters outside ASCII too). No digit, or a blank or letter: text. No separator: integer.
// One distinct separator: text when it occurs twice and is not "/", else "-" integer, "." float, "/" date,
// any other text. Several distinct separators: float when "-" and "." are among them, else text. A value
// that would be a number but starts with "0" and another digit (after an optional "-": "01099", "0301234567")
// is text, as no number is written so and only a text gives it back as it stands; "0", "0.5" and "-0.5" are
// numbers.
ClassifiedValue ClassifyValue(std::string_view value);

// The class of a column: the first value's class; a later value of another class makes it float when the
// two are integer and float, text otherwise; the length is the longest. std::nullopt without values.
std::optional<ClassifiedValue> DetectClass(const std::vector<std::string_view>& values);

// Folds one more value into a running detection.
void MergeClass(std::optional<ClassifiedValue>& running, ClassifiedValue value);

}  // namespace harvelo::tablekeeper
