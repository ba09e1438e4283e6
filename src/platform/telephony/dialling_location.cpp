#include "platform/telephony/dialling_location.h"

#include <initializer_list>
#include <optional>

#include "platform/telephony/country_codes.h"

namespace harvelo::telephony {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string digitsOf(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (isDigit(c)) digits += c;
  }
  return digits;
}

std::string joined(std::initializer_list<std::string_view> parts, std::string_view separator) {
  std::string text;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

// A canonical address taken apart.
struct CanonicalNumber {
  std::string countryCode;
  std::optional<std::string> areaCode;  // only when given in parentheses and not just a prefix
  std::string subscriber;
};

// The long-distance prefix of the number's own country, as the location knows it.
std::string_view longDistancePrefixOf(std::string_view countryCode, const DiallingLocation& location) {
  if (countryCode == location.countryCode) return location.longDistancePrefix;
  return countryPrefixes(countryCode).longDistance;
}

LineResult parseCanonical(std::string_view address, const DiallingLocation& location, CanonicalNumber& number) {
  std::size_t pos = 1;  // after the "+"
  while (pos < address.size() && address[pos] == ' ') ++pos;
  std::size_t runEnd = pos;
  while (runEnd < address.size() && isDigit(address[runEnd])) ++runEnd;
  const std::string_view run = address.substr(pos, runEnd - pos);
  if (run.empty()) return LineResult::InvalidAddress;

  std::string_view rest;
  std::string carried;  // digits of the run that follow the country code
  if (isCountryCallingCode(run)) {
    number.countryCode = std::string(run);
  } else {
    const std::string_view code = matchCountryCallingCode(run);
    if (code.empty()) return LineResult::InvalidCountryCode;
    number.countryCode = std::string(code);
    carried = std::string(run.substr(code.size()));
  }
  rest = address.substr(runEnd);

  std::size_t open = std::string_view::npos;
  if (carried.empty()) {
    std::size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '-' || rest[i] == '/' || rest[i] == '.')) ++i;
    if (i < rest.size() && rest[i] == '(') open = i;
  }
  if (open != std::string_view::npos) {
    const std::size_t close = rest.find(')', open);
    if (close == std::string_view::npos) return LineResult::InvalidAddress;
    std::string area = digitsOf(rest.substr(open + 1, close - open - 1));
    const std::string_view prefix = longDistancePrefixOf(number.countryCode, location);
    if (area == prefix) {
      area.clear();
    } else if (prefix == "0" && area.starts_with('0')) {
      area.erase(0, 1);
    }
    if (!area.empty()) number.areaCode = std::move(area);
    rest = rest.substr(close + 1);
  }
  number.subscriber = carried + digitsOf(rest);
  if (number.subscriber.empty()) return LineResult::InvalidAddress;
  return LineResult::Success;
}

}  // namespace

LineResult translateAddress(std::string_view address, const DiallingLocation& location, bool forceLongDistance,
                            TranslateOutput& output) {
  if (address.empty()) return LineResult::InvalidAddress;
  if (address.front() != '+') {
    output.translateResults = 0;
    output.dialableString = std::string(address);
    output.displayableString = std::string(address);
    return LineResult::Success;
  }

  CanonicalNumber number;
  if (const LineResult parsed = parseCanonical(address, location, number); parsed != LineResult::Success) {
    return parsed;
  }
  const std::string area = number.areaCode.value_or("");

  if (number.countryCode != location.countryCode) {
    output.translateResults = kTranslateResultCanonical | kTranslateResultInternational;
    output.dialableString = location.longDistanceAccess + location.internationalPrefix + number.countryCode +
                            area + number.subscriber;
    output.displayableString = joined({location.longDistanceAccess, location.internationalPrefix,
                                       number.countryCode, area, number.subscriber},
                                      " ");
    return LineResult::Success;
  }

  // Same country: the number within the own area, when it lies there.
  std::optional<std::string> localNumber;
  if (!location.areaCode.empty()) {
    if (number.areaCode) {
      if (*number.areaCode == location.areaCode) localNumber = number.subscriber;
    } else if (number.subscriber.size() > location.areaCode.size() &&
               number.subscriber.starts_with(location.areaCode)) {
      localNumber = number.subscriber.substr(location.areaCode.size());
    }
  }

  if (localNumber && !forceLongDistance) {
    output.translateResults = kTranslateResultCanonical | kTranslateResultLocal;
    output.dialableString = location.localAccess + *localNumber;
    output.displayableString = joined({location.localAccess, *localNumber}, " ");
    return LineResult::Success;
  }
  std::string national = area + number.subscriber;
  output.translateResults = kTranslateResultCanonical | kTranslateResultLongDistance;
  output.dialableString = location.longDistanceAccess + location.longDistancePrefix + national;
  output.displayableString = joined({location.longDistanceAccess, location.longDistancePrefix, area,
                                     number.subscriber},
                                    " ");
  return LineResult::Success;
}

}  // namespace harvelo::telephony
