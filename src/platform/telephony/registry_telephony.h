#pragma once
// The telephony service over the dialling locations of the machine registry (see location_store.h for
// the values and docs/telephony.md for how administrators define them). It offers one line device.
#include <set>
#include <string>

#include "common/registry/registry_store.h"
#include "platform/telephony/location_store.h"
#include "platform/telephony/telephony.h"

namespace harvelo::telephony {

class RegistryTelephony : public Telephony {
 public:
  // `machine` is the HKEY_LOCAL_MACHINE store holding the locations.
  explicit RegistryTelephony(RegistryStore machine);

  LineResult tapiGetLocationInfo(std::string& countryCode, std::string& cityCode) override;
  // Fails with NoLocations when no location can be read.
  LineResult lineInitialize(LineAppHandle& lineApp, LineCallback callback, std::uint32_t& deviceCount) override;
  LineResult lineNegotiateAPIVersion(LineAppHandle lineApp, std::uint32_t deviceId, std::uint32_t lowVersion,
                                     std::uint32_t highVersion, std::uint32_t& apiVersion) override;
  LineResult lineTranslateAddress(LineAppHandle lineApp, std::uint32_t deviceId, std::uint32_t apiVersion,
                                  std::string_view address, std::uint32_t card, std::uint32_t options,
                                  TranslateOutput& output) override;
  LineResult lineShutdown(LineAppHandle lineApp) override;

  // Why the last failed call failed, in words naming the key or value at fault; empty after a success.
  const std::string& lastProblem() const { return lastProblem_; }

 private:
  LineResult fail(LineResult result, std::string problem);
  // Reads the current location; on failure records the problem and returns the failure.
  LineResult readCurrentLocation(DiallingLocation& location);

  RegistryStore machine_;
  LocationStore locations_;
  std::set<LineAppHandle> openApps_;
  LineAppHandle nextApp_ = 1;
  std::string lastProblem_;
};

}  // namespace harvelo::telephony
