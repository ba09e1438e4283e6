#include "harvelo/numbers/tapi_location.h"

#include <exception>

#include "platform/telephony/location_store.h"

namespace harvelo::numbers {
namespace {

using telephony::kCurrentIdValue;
using telephony::kLocationsKey;

std::string locationsKeyName() { return "HKEY_LOCAL_MACHINE" + std::string(kLocationsKey); }

}  // namespace

void SetTapiLocation(int Index, RegistryStore& FLocationRegistry, const ErrorLog& logError) {
  try {
    if (!FLocationRegistry.keyExists(kLocationsKey)) return;
    FLocationRegistry.writeDword(kLocationsKey, kCurrentIdValue, static_cast<std::uint32_t>(Index));
  } catch (const std::exception& e) {
    logError("Cannot set the dialling location " + std::to_string(Index) + ": " + e.what());
  }
}

int ReadStartLocation(const RegistryStore& FLocationRegistry, const ErrorLog& logError) {
  try {
    if (!FLocationRegistry.keyExists(kLocationsKey)) return 1;
    if (const auto id = FLocationRegistry.readDword(kLocationsKey, kCurrentIdValue)) return static_cast<int>(*id);
    logError("The dialling locations key " + locationsKeyName() + " has no dword value " +
             std::string(kCurrentIdValue));
  } catch (const std::exception& e) {
    logError(std::string("Cannot read the current dialling location: ") + e.what());
  }
  return 1;
}

}  // namespace harvelo::numbers
