#pragma once
// A dialling location and the rules that turn a number in canonical form into the string to dial from it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/telephony/telephony.h"

namespace harvelo::telephony {

struct DiallingLocation {
  std::uint32_t id = 0;
  std::string name;
  std::string countryCode;         // country calling code of the location, e.g. "49"
  std::string areaCode;            // own area (city) code without long-distance prefix, e.g. "711"; may be empty
  std::string localAccess;         // outside-line code dialled before local calls, e.g. "0"
  std::string longDistanceAccess;  // outside-line code dialled before long-distance and international calls
  std::string internationalPrefix; // dialled before a country code, e.g. "00"
  std::string longDistancePrefix;  // dialled before a national number outside the own area, e.g. "0"
};

// Translates `address` for dialling from `location`.
//
// A canonical address begins with "+": "+49 (711) 12345", "+49 711 12345", "+4971112345",
// "+49 (0)711 12345". Its country code is the run of digits after the "+" when that run is a known
// country calling code, else the first code of the country list the digits begin with. An area code
// may follow in parentheses; parentheses that hold nothing or just the country's long-distance prefix
// ("(0)") carry no area code, and a leading "0" in them is dropped where "0" is that prefix. The other
// digits are the subscriber number; blanks, hyphens, slashes and dots are ignored.
//   - another country: longDistanceAccess + internationalPrefix + country code + area + number
//     (international);
//   - the location's country, own area: localAccess + number (local); with `forceLongDistance`, or
//     outside the own area: longDistanceAccess + longDistancePrefix + area + number (long distance).
//     Without an area code in parentheses, a national number that begins with the own area code is in
//     the own area.
// Any other address is dialled as it stands (no result flags).
//
// On success `output` holds the result flags, the dialable string and the displayable string (its parts
// separated by blanks); on failure it is left unchanged.
LineResult translateAddress(std::string_view address, const DiallingLocation& location, bool forceLongDistance,
                            TranslateOutput& output);

}  // namespace harvelo::telephony
