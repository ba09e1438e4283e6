#pragma once
// Canonical phone numbers of the Excel and CSV import, computed without the telephony service, and the KPX
// form stored beside each of the four phone fields.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harvelo::import {

// The canonical form "+<country code> <rest>" of a number:
// - a number that contains "+" anywhere is returned unchanged;
// - its digits beginning with the outside-line code followed by "00" are an international number: the first
//   of `countryCodes` (in list order) that the rest begins with is set apart by a blank; without one the
//   result is "+" and the rest;
// - otherwise the national number (a leading outside-line code followed by "0", or a leading "0", removed)
//   gets "+<country code> " in front, and a number without its own area code gets `areaCode` as well.
// There is no blank between the area code and the subscriber number.
std::string CanonicalFromParts(std::string_view number, std::string_view outsideLineCode, std::string_view areaCode,
                               std::string_view countryCode, const std::vector<std::string>& countryCodes);

// What the import stores for one phone field: the field's text and, when the rule computed one, its KPX form.
struct PhoneValue {
  std::string text;
  std::optional<std::string> kpx;
};

// Settings of the phone rules ([CSV] or [Excel]).
struct PhoneRuleSettings {
  std::string kopfnummer;  // put in front of short numbers (the exchange's own number)
  std::string akz;         // outside-line code of the KPX forms
  std::string area;        // CSV only: own area code
  std::string lkz;         // CSV only: own country code
};

// The CSV rule for a trimmed field text with its "kanonisch" flag on: a short number gets `kopfnummer` in
// front and becomes canonical through CanonicalFromParts; a "+" number keeps its text; a number with "(" and
// without "+" keeps its text. The KPX form is derived from the result.
PhoneValue CsvPhoneRule(std::string_view value, const PhoneRuleSettings& settings,
                        const std::vector<std::string>& countryCodes);

// The Excel rule for a cell text with its "kanonisch" flag on: the number becomes "+49(" area ")" subscriber,
// with the bracket closed at the first "/" or else after the 8th character; a mobile number (`mobile`) is
// grouped as "+49(A)12 34 5678...". Numbers whose KPX form begins with "000" keep their text.
PhoneValue ExcelPhoneRule(std::string_view value, const PhoneRuleSettings& settings, bool mobile);

}  // namespace harvelo::import
