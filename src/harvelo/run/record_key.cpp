/*
 * Builds record keys and converted values from source field texts. SourceRecordKey joins the key
 * fields through JoinKeyFields and, when the rules ask for it, reduces the result with
 * ConvertedDigits. ConvertedDigits keeps only the digits and, through IntegerText, drops leading
 * zeros when the number fits kMaxIntegerKey. SourceRecordKey then puts the source name in front.
 */
#include "harvelo/run/record_key.h"

#include <stdexcept>

#include "harvelo/numbers/digits_only.h"

namespace harvelo::run {

std::optional<std::string> IntegerText(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::size_t start = 0;
  while (start + 1 < digits.size() && digits[start] == '0') ++start;
  const std::string_view significant = digits.substr(start);
  // More than ten significant digits are certain to exceed 2147483647, and this check also keeps
  // the long long from overflowing.
  if (significant.size() > 10) return std::nullopt;
  long long value = 0;
  for (const char c : significant) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kMaxIntegerKey) return std::nullopt;
  return std::to_string(value);
}

std::string ConvertedDigits(std::string_view value) {
  std::string digits = numbers::DigitsOnly(value);
  if (auto integer = IntegerText(digits)) return *integer;
  return digits;
}

std::vector<std::string> KeyFieldNames(const std::string& first, const std::string& second,
                                       const std::string& third, const std::string& fourth) {
  std::vector<std::string> names{first};
  for (const std::string* name : {&second, &third, &fourth}) {
    if (!name->empty()) names.push_back(*name);
  }
  return names;
}

namespace {

// The integer value of a field's text in decimal; throws when the text is no integer.
std::string IntegerValueText(const std::string& text, const std::string& field) {
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // A text with trailing characters such as "12a", or one with nothing parsed, counts as no
  // integer.
  if (used == 0 || used != text.size()) {
    throw std::runtime_error("Key field " + field + " has no integer value: \"" + text + "\"");
  }
  return std::to_string(value);
}

}  // namespace

std::string JoinKeyFields(const std::vector<std::string>& fields, const FieldTextReader& readText) {
  try {
    std::string key;
    for (const std::string& field : fields) key += readText(field);
    return key;
  } catch (const std::exception&) {
    // The second attempt reads every field again, starting from the first.
    std::string key;
    for (const std::string& field : fields) key += IntegerValueText(readText(field), field);
    return key;
  }
}

std::string SourceRecordKey(const std::vector<std::string>& fields, const FieldTextReader& readText,
                            const KeyRules& rules) {
  std::string key = JoinKeyFields(fields, readText);
  if (rules.digitsOnly) key = ConvertedDigits(key);
  if (key.empty() || !rules.sourceNameInKey) return key;
  return rules.sourceName + "_" + key;
}

}  // namespace harvelo::run
