#pragma once
// Country calling codes and the dialling prefixes used within each country.
#include <string>
#include <string_view>
#include <vector>

namespace harvelo::telephony {

// The country calling codes in the order in which a number's beginning is matched against them: the
// first code that is a prefix of the number wins, so the order is part of the rule (a number beginning
// with 21 and a digit other than 3, 6 or 8 takes 21). A few codes stand in the list twice; their second
// entries never win. 225 entries.
const std::vector<std::string>& countryCallingCodes();

// True when `code` is one of the list's codes.
bool isCountryCallingCode(std::string_view code);

// The first code of the list that `digits` begin with, or an empty view.
std::string_view matchCountryCallingCode(std::string_view digits);

// What is dialled within a country before a number abroad (international prefix, "00" in most
// countries) and before a national number outside the own area (long-distance or trunk prefix, "0" in
// most countries; empty where the area code is always dialled).
struct CountryPrefixes {
  std::string_view international;
  std::string_view longDistance;
};

// The prefixes of the country with calling code `code`; "00" and "0" for codes without a rule of their
// own.
CountryPrefixes countryPrefixes(std::string_view code);

}  // namespace harvelo::telephony
