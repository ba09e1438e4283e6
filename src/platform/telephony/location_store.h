#pragma once
// The dialling locations as the machine registry holds them:
//
//   HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Telephony\Locations
//     CurrentID           dword   ID of the current location
//     <any subkey>        one location, e.g. "Location1":
//       ID                dword   the location's ID (what CurrentID names)
//       Name              string  shown name (optional)
//       Country           dword   country calling code (49 for Germany is dword:00000031); a string of
//                                 digits is accepted too
//       AreaCode          string  own area code, with or without a leading long-distance prefix "0"
//                                 (optional)
//       OutsideAccess     string  outside-line code for local calls (optional)
//       LongDistanceAccess string outside-line code for long-distance and international calls (optional)
//       InternationalPrefix, LongDistancePrefix  strings, optional: replace the country's own prefixes
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/registry/registry_store.h"
#include "platform/telephony/dialling_location.h"

namespace harvelo::telephony {

// Key of the locations below HKEY_LOCAL_MACHINE, and the value naming the current location.
inline constexpr std::string_view kLocationsKey = "\\SOFTWARE\\Microsoft\\Windows\\currentversion\\telephony\\locations";
inline constexpr std::string_view kCurrentIdValue = "CurrentID";

// Location data is missing or damaged; the message names the key and value.
class LocationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LocationStore {
 public:
  // `machine` is the HKEY_LOCAL_MACHINE store; it must outlive this object.
  explicit LocationStore(const RegistryStore& machine);

  bool locationsKeyExists() const;
  // Throws LocationError when the locations key does not exist.
  void requireLocationsKey() const;
  // Names of the location subkeys.
  std::vector<std::string> locationKeyNames() const;
  // Reads one location subkey; throws LocationError when it is damaged.
  DiallingLocation readLocation(std::string_view keyName) const;
  // Every location that reads without fault, in key order; the faults of the others go to `problems`.
  std::vector<DiallingLocation> readableLocations(std::vector<std::string>* problems = nullptr) const;
  // The location named by CurrentID; throws LocationError when CurrentID is missing, names no location,
  // or the location is damaged.
  DiallingLocation currentLocation() const;

 private:
  const RegistryStore& machine_;
};

}  // namespace harvelo::telephony
