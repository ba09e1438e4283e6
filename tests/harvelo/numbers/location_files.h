#pragma once
// Machine registry files with dialling locations, for the tests of the number rules.
#include <cstdint>
#include <filesystem>

#include "common/registry/registry_store.h"
#include "platform/telephony/location_store.h"
#include "test_env.h"

namespace harvelo::numbers::test {

// Installs the administrators' example file into `folder`: Stuttgart (ID 1, Germany, area 711, outside
// line 0) and New York (ID 2, USA, area 212, outside line 9), with `currentId` as CurrentID.
inline void installLocations(const std::filesystem::path& folder, std::uint32_t currentId) {
  std::filesystem::copy_file(harvelo::test::fixturePath("telephony/HKEY_LOCAL_MACHINE.reg"),
                             folder / "HKEY_LOCAL_MACHINE.reg");
  RegistryStore(RegistryRoot::LocalMachine, folder)
      .writeDword(telephony::kLocationsKey, telephony::kCurrentIdValue, currentId);
}

}  // namespace harvelo::numbers::test
