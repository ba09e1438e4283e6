#pragma once
// The record key of a source record: the key fields' texts joined, reduced to an integer when the job asks
// for it, with the source name in front when the job asks for that.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harvelo::run {

// Largest value an integer key or converted value may have.
inline constexpr long long kMaxIntegerKey = 2147483647LL;

// The decimal text of `digits` as an integer (leading zeros dropped) when they form one of at most
// 2147483647; nothing for an empty text or a larger number.
std::optional<std::string> IntegerText(std::string_view digits);

// The converted form of a mapped value or key: its digits, then their integer text when they form an
// integer of at most 2147483647, else the digits as they are.
std::string ConvertedDigits(std::string_view value);

// Reads a source field as text; throws when the field cannot be read.
using FieldTextReader = std::function<std::string(const std::string& field)>;

// The key fields of a job, the first one always, the others when named.
std::vector<std::string> KeyFieldNames(const std::string& first, const std::string& second,
                                       const std::string& third, const std::string& fourth);

// Joins the texts of the key fields without separator. When a text cannot be read, the key is built again
// from the integer values of the same fields. Throws (with the reason) when that fails too.
std::string JoinKeyFields(const std::vector<std::string>& fields, const FieldTextReader& readText);

// How a job builds its record keys from the key fields' texts.
struct KeyRules {
  bool digitsOnly = false;  // [Quelle] Schluessel_convert: the key reduced to its integer value
  bool sourceNameInKey = false;  // [Quelle] Quellenname_in_Schluessel: the source name and "_" in front
  std::string sourceName;
};

// The record key of a source record as the record loop builds it: the key fields joined (JoinKeyFields),
// converted when the rules say so, with the source name in front. Empty when the key fields give an empty key
// (the source name is not put in front of it). Throws when the key fields cannot be read.
std::string SourceRecordKey(const std::vector<std::string>& fields, const FieldTextReader& readText,
                            const KeyRules& rules);

}  // namespace harvelo::run
