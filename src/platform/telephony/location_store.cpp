#include "platform/telephony/location_store.h"

#include <optional>

#include "platform/telephony/country_codes.h"

namespace harvelo::telephony {
namespace {

std::string locationKey(std::string_view keyName) { return std::string(kLocationsKey) + "\\" + std::string(keyName); }

bool allOf(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kDialCharacters = "0123456789*#,";

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

class LocationReader {
 public:
  LocationReader(const RegistryStore& machine, std::string_view keyName)
      : machine_(machine), keyName_(keyName), key_(locationKey(keyName)) {}

  DiallingLocation read() const {
    DiallingLocation location;
    const auto id = machine_.readDword(key_, "ID");
    if (!id) fail("has no dword value ID");
    location.id = *id;
    location.name = machine_.readString(key_, "Name").value_or("");
    location.countryCode = country();
    const CountryPrefixes prefixes = countryPrefixes(location.countryCode);
    location.internationalPrefix = text("InternationalPrefix", kDigits).value_or(std::string(prefixes.international));
    location.longDistancePrefix = text("LongDistancePrefix", kDigits).value_or(std::string(prefixes.longDistance));
    location.areaCode = text("AreaCode", kDigits).value_or("");
    if (location.longDistancePrefix == "0" && location.areaCode.starts_with('0')) location.areaCode.erase(0, 1);
    location.localAccess = text("OutsideAccess", kDialCharacters).value_or("");
    location.longDistanceAccess = text("LongDistanceAccess", kDialCharacters).value_or("");
    return location;
  }

 private:
  [[noreturn]] void fail(const std::string& problem) const {
    throw LocationError("dialling location " + std::string(keyName_) + " " + problem);
  }

  std::string country() const {
    std::string code;
    if (const auto number = machine_.readDword(key_, "Country")) {
      code = std::to_string(*number);
    } else if (const auto textValue = machine_.readString(key_, "Country")) {
      code = *textValue;
      if (code.empty() || !allOf(code, kDigits)) fail("has a Country value that is not a number: " + inQuotes(code));
    } else {
      fail("has no value Country");
    }
    if (!isCountryCallingCode(code)) fail("has Country " + code + ", which is no known country calling code");
    return code;
  }

  // A string value made of `allowed` characters (blanks at the ends are dropped); nothing when absent.
  std::optional<std::string> text(std::string_view name, std::string_view allowed) const {
    auto value = machine_.readString(key_, name);
    if (!value) {
      if (machine_.valueExists(key_, name)) fail("has a value " + std::string(name) + " that is not a string");
      return std::nullopt;
    }
    const auto first = value->find_first_not_of(' ');
    const auto last = value->find_last_not_of(' ');
    std::string trimmed = first == std::string::npos ? std::string() : value->substr(first, last - first + 1);
    if (!allOf(trimmed, allowed)) {
      fail("has " + std::string(name) + " " + inQuotes(*value) + ", which may hold only the characters " +
           std::string(allowed));
    }
    return trimmed;
  }

  const RegistryStore& machine_;
  std::string_view keyName_;
  std::string key_;
};

}  // namespace

LocationStore::LocationStore(const RegistryStore& machine) : machine_(machine) {}

bool LocationStore::locationsKeyExists() const { return machine_.keyExists(kLocationsKey); }

void LocationStore::requireLocationsKey() const {
  if (!locationsKeyExists()) {
    throw LocationError("no dialling locations are defined: the key HKEY_LOCAL_MACHINE" + std::string(kLocationsKey) +
                        " is missing");
  }
}

std::vector<std::string> LocationStore::locationKeyNames() const { return machine_.subKeyNames(kLocationsKey); }

DiallingLocation LocationStore::readLocation(std::string_view keyName) const {
  return LocationReader(machine_, keyName).read();
}

std::vector<DiallingLocation> LocationStore::readableLocations(std::vector<std::string>* problems) const {
  std::vector<DiallingLocation> locations;
  for (const auto& name : locationKeyNames()) {
    try {
      locations.push_back(readLocation(name));
    } catch (const LocationError& e) {
      if (problems != nullptr) problems->push_back(e.what());
    }
  }
  return locations;
}

DiallingLocation LocationStore::currentLocation() const {
  requireLocationsKey();
  const auto currentId = machine_.readDword(kLocationsKey, kCurrentIdValue);
  if (!currentId) throw LocationError("the dialling locations have no dword value CurrentID");
  for (const auto& name : locationKeyNames()) {
    if (machine_.readDword(locationKey(name), "ID") == currentId) return readLocation(name);
  }
  throw LocationError("CurrentID " + std::to_string(*currentId) + " names no dialling location");
}

}  // namespace harvelo::telephony
