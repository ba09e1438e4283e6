#include "platform/telephony/registry_telephony.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "test_env.h"

namespace harvelo::telephony {
namespace {

const std::string kLocation1 = std::string(kLocationsKey) + "\\Location1";

class RegistryTelephonyTest : public ::testing::Test {
 protected:
  // The machine registry file administrators write: Stuttgart (ID 1, current) and New York (ID 2).
  void installLocations() {
    std::filesystem::copy_file(test::fixturePath("telephony/HKEY_LOCAL_MACHINE.reg"),
                               dir.path() / "HKEY_LOCAL_MACHINE.reg");
  }

  RegistryStore machineStore() const { return RegistryStore(RegistryRoot::LocalMachine, dir.path()); }

  // Starts a line application and negotiates the version, as a program does at start.
  void start() {
    ASSERT_EQ(telephony.lineInitialize(app, nullptr, deviceCount), LineResult::Success) << telephony.lastProblem();
    ASSERT_EQ(telephony.lineNegotiateAPIVersion(app, 0, 0x00010000, 0x10000000, version), LineResult::Success);
  }

  LineResult translate(const std::string& address, std::uint32_t options = 0) {
    output = TranslateOutput{};
    return telephony.lineTranslateAddress(app, 0, version, address, 0, options, output);
  }

  test::TempDir dir;
  RegistryTelephony telephony{RegistryStore(RegistryRoot::LocalMachine, dir.path())};
  LineAppHandle app = 0;
  std::uint32_t deviceCount = 0;
  std::uint32_t version = 0;
  TranslateOutput output;
};

TEST_F(RegistryTelephonyTest, TranslatesFromTheCurrentLocationOfTheRegistryFile) {
  installLocations();
  start();
  EXPECT_NE(app, 0u);
  EXPECT_EQ(deviceCount, 1u);
  EXPECT_EQ(version, kHighestApiVersion);

  std::string country;
  std::string city;
  ASSERT_EQ(telephony.tapiGetLocationInfo(country, city), LineResult::Success);
  EXPECT_EQ(country, "49");
  EXPECT_EQ(city, "711");

  ASSERT_EQ(translate("+49 (711) 12345"), LineResult::Success);
  EXPECT_EQ(output.dialableString, "012345");
  EXPECT_EQ(output.translateResults, kTranslateResultCanonical | kTranslateResultLocal);
  ASSERT_EQ(translate("+49 (711) 12345", kTranslateOptionForceLongDistance), LineResult::Success);
  EXPECT_EQ(output.dialableString, "0071112345");
}

TEST_F(RegistryTelephonyTest, ASwitchOfCurrentIdByAnotherWriterCountsAtTheNextTranslation) {
  installLocations();
  start();
  ASSERT_EQ(translate("+49 (711) 12345"), LineResult::Success);
  EXPECT_EQ(output.dialableString, "012345");

  machineStore().writeDword(kLocationsKey, kCurrentIdValue, 2);
  ASSERT_EQ(translate("+49 (711) 12345"), LineResult::Success);
  EXPECT_EQ(output.dialableString, "90114971112345");

  machineStore().writeDword(kLocationsKey, kCurrentIdValue, 1);
  ASSERT_EQ(translate("+49 (711) 12345"), LineResult::Success);
  EXPECT_EQ(output.dialableString, "012345");
}

TEST_F(RegistryTelephonyTest, NoRegistryFileMeansNoLineApplication) {
  EXPECT_EQ(telephony.lineInitialize(app, nullptr, deviceCount), LineResult::NoLocations);
  EXPECT_EQ(app, 0u);
  EXPECT_NE(telephony.lastProblem().find("telephony\\locations is missing"), std::string::npos) << telephony.lastProblem();
  std::string country = "unchanged";
  std::string city = "unchanged";
  EXPECT_EQ(telephony.tapiGetLocationInfo(country, city), LineResult::NoLocations);
  EXPECT_EQ(city, "unchanged");
}

TEST_F(RegistryTelephonyTest, ChecksHandleDeviceVersionAndCard) {
  installLocations();
  start();
  EXPECT_EQ(telephony.lineTranslateAddress(0, 0, version, "+49 711 1", 0, 0, output), LineResult::InvalidAppHandle);
  EXPECT_EQ(telephony.lineTranslateAddress(app, 1, version, "+49 711 1", 0, 0, output), LineResult::BadDeviceId);
  EXPECT_EQ(telephony.lineTranslateAddress(app, 0, 0, "+49 711 1", 0, 0, output), LineResult::IncompatibleApiVersion);
  EXPECT_EQ(telephony.lineTranslateAddress(app, 0, version, "+49 711 1", 1, 0, output), LineResult::InvalidCard);
  std::uint32_t negotiated = 0;
  EXPECT_EQ(telephony.lineNegotiateAPIVersion(app, 0, 0x00040000, 0x10000000, negotiated),
            LineResult::IncompatibleApiVersion);
  EXPECT_EQ(telephony.lineShutdown(app), LineResult::Success);
  EXPECT_EQ(translate("+49 711 1"), LineResult::InvalidAppHandle);
  EXPECT_EQ(telephony.lineShutdown(app), LineResult::InvalidAppHandle);
}

struct DamageCase {
  std::string what;
  std::function<void(RegistryStore&)> damage;
  std::string problem;  // part of lastProblem()
};

TEST_F(RegistryTelephonyTest, DamagedCurrentLocationFailsTheTranslationAndNamesTheFault) {
  const std::vector<DamageCase> cases{
      {"no CurrentID", [](RegistryStore& s) { s.deleteValue(kLocationsKey, kCurrentIdValue); },
       "no dword value CurrentID"},
      {"CurrentID of no location", [](RegistryStore& s) { s.writeDword(kLocationsKey, kCurrentIdValue, 7); },
       "CurrentID 7 names no dialling location"},
      {"no ID", [](RegistryStore& s) { s.deleteValue(kLocation1, "ID"); }, "CurrentID 1 names no dialling location"},
      {"no Country", [](RegistryStore& s) { s.deleteValue(kLocation1, "Country"); }, "Location1 has no value Country"},
      {"unknown Country", [](RegistryStore& s) { s.writeDword(kLocation1, "Country", 0x49); },
       "Country 73, which is no known country calling code"},
      {"Country text", [](RegistryStore& s) { s.writeString(kLocation1, "Country", "Germany"); },
       "Country value that is not a number"},
      {"AreaCode with letters", [](RegistryStore& s) { s.writeString(kLocation1, "AreaCode", "7ll"); },
       "AreaCode \"7ll\""},
      {"OutsideAccess as dword", [](RegistryStore& s) { s.writeDword(kLocation1, "OutsideAccess", 0); },
       "OutsideAccess that is not a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.path() / "HKEY_LOCAL_MACHINE.reg");
    installLocations();
    start();
    RegistryStore store = machineStore();
    c.damage(store);
    output.dialableString = "earlier";
    EXPECT_EQ(translate("+49 (711) 12345"), LineResult::NoLocations);
    EXPECT_NE(telephony.lastProblem().find(c.problem), std::string::npos) << telephony.lastProblem();
    EXPECT_EQ(output.dialableString, std::nullopt);  // reset by translate(), not written by the failed call
  }
}

TEST_F(RegistryTelephonyTest, ReadsLenientlyWrittenValues) {
  installLocations();
  RegistryStore store = machineStore();
  store.writeString(kLocation1, "Country", "49");
  store.writeString(kLocation1, "AreaCode", " 0711 ");
  store.writeString(kLocation1, "OutsideAccess", "0,");
  start();
  ASSERT_EQ(translate("+49 (711) 12345"), LineResult::Success) << telephony.lastProblem();
  EXPECT_EQ(output.dialableString, "0,12345");
  std::string country;
  std::string city;
  ASSERT_EQ(telephony.tapiGetLocationInfo(country, city), LineResult::Success);
  EXPECT_EQ(city, "711");
}

TEST_F(RegistryTelephonyTest, StartsWhileOneLocationIsReadable) {
  installLocations();
  RegistryStore store = machineStore();
  store.deleteValue(kLocation1, "Country");
  EXPECT_EQ(telephony.lineInitialize(app, nullptr, deviceCount), LineResult::Success);

  store.deleteValue(std::string(kLocationsKey) + "\\Location2", "ID");
  LineAppHandle second = 0;
  EXPECT_EQ(telephony.lineInitialize(second, nullptr, deviceCount), LineResult::NoLocations);
  EXPECT_EQ(second, 0u);
  EXPECT_NE(telephony.lastProblem().find("Location1 has no value Country"), std::string::npos);
  EXPECT_NE(telephony.lastProblem().find("Location2 has no dword value ID"), std::string::npos);
}

TEST_F(RegistryTelephonyTest, UnreadableRegistryFileIsAFailedOperation) {
  std::filesystem::create_directory(dir.path() / "HKEY_LOCAL_MACHINE.reg");
  EXPECT_EQ(telephony.lineInitialize(app, nullptr, deviceCount), LineResult::OperationFailed);
  EXPECT_NE(telephony.lastProblem().find("HKEY_LOCAL_MACHINE.reg"), std::string::npos) << telephony.lastProblem();
}

}  // namespace
}  // namespace harvelo::telephony
