#include "platform/telephony/registry_telephony.h"

#include <algorithm>
#include <vector>

namespace harvelo::telephony {
namespace {

constexpr std::uint32_t kDeviceCount = 1;

}  // namespace

RegistryTelephony::RegistryTelephony(RegistryStore machine) : machine_(std::move(machine)), locations_(machine_) {}

LineResult RegistryTelephony::fail(LineResult result, std::string problem) {
  lastProblem_ = std::move(problem);
  return result;
}

LineResult RegistryTelephony::readCurrentLocation(DiallingLocation& location) {
  try {
    location = locations_.currentLocation();
    return LineResult::Success;
  } catch (const LocationError& e) {
    return fail(LineResult::NoLocations, e.what());
  } catch (const RegistryError& e) {
    return fail(LineResult::OperationFailed, e.what());
  }
}

LineResult RegistryTelephony::tapiGetLocationInfo(std::string& countryCode, std::string& cityCode) {
  DiallingLocation location;
  if (const LineResult result = readCurrentLocation(location); result != LineResult::Success) return result;
  countryCode = location.countryCode;
  cityCode = location.areaCode;
  lastProblem_.clear();
  return LineResult::Success;
}

LineResult RegistryTelephony::lineInitialize(LineAppHandle& lineApp, LineCallback /*callback: no events*/,
                                             std::uint32_t& deviceCount) {
  try {
    locations_.requireLocationsKey();
    std::vector<std::string> problems;
    if (locations_.readableLocations(&problems).empty()) {
      std::string problem = "no dialling location below HKEY_LOCAL_MACHINE" + std::string(kLocationsKey) + " can be read";
      for (const auto& p : problems) problem += "; " + p;
      return fail(LineResult::NoLocations, problem);
    }
  } catch (const LocationError& e) {
    return fail(LineResult::NoLocations, e.what());
  } catch (const RegistryError& e) {
    return fail(LineResult::OperationFailed, e.what());
  }
  lineApp = nextApp_++;
  openApps_.insert(lineApp);
  deviceCount = kDeviceCount;
  lastProblem_.clear();
  return LineResult::Success;
}

LineResult RegistryTelephony::lineNegotiateAPIVersion(LineAppHandle lineApp, std::uint32_t deviceId,
                                                      std::uint32_t lowVersion, std::uint32_t highVersion,
                                                      std::uint32_t& apiVersion) {
  if (!openApps_.contains(lineApp)) return fail(LineResult::InvalidAppHandle, "line application not initialised");
  if (deviceId >= kDeviceCount) return fail(LineResult::BadDeviceId, "no line device " + std::to_string(deviceId));
  if (highVersion < kLowestApiVersion || lowVersion > kHighestApiVersion || lowVersion > highVersion) {
    return fail(LineResult::IncompatibleApiVersion, "no supported API version in the range asked for");
  }
  apiVersion = std::min(highVersion, kHighestApiVersion);
  lastProblem_.clear();
  return LineResult::Success;
}

LineResult RegistryTelephony::lineTranslateAddress(LineAppHandle lineApp, std::uint32_t deviceId,
                                                   std::uint32_t apiVersion, std::string_view address,
                                                   std::uint32_t card, std::uint32_t options,
                                                   TranslateOutput& output) {
  if (!openApps_.contains(lineApp)) return fail(LineResult::InvalidAppHandle, "line application not initialised");
  if (deviceId >= kDeviceCount) return fail(LineResult::BadDeviceId, "no line device " + std::to_string(deviceId));
  if (apiVersion < kLowestApiVersion || apiVersion > kHighestApiVersion) {
    return fail(LineResult::IncompatibleApiVersion, "API version not negotiated");
  }
  if (card != 0) return fail(LineResult::InvalidCard, "no calling card " + std::to_string(card));
  DiallingLocation location;
  if (const LineResult result = readCurrentLocation(location); result != LineResult::Success) return result;
  const bool forceLongDistance = (options & kTranslateOptionForceLongDistance) != 0;
  const LineResult result = translateAddress(address, location, forceLongDistance, output);
  if (result != LineResult::Success) {
    return fail(result, std::string(lineResultText(result)) + ": \"" + std::string(address) + "\"");
  }
  lastProblem_.clear();
  return LineResult::Success;
}

LineResult RegistryTelephony::lineShutdown(LineAppHandle lineApp) {
  if (openApps_.erase(lineApp) == 0) return fail(LineResult::InvalidAppHandle, "line application not initialised");
  lastProblem_.clear();
  return LineResult::Success;
}

}  // namespace harvelo::telephony
