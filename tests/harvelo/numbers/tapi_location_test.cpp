#include "harvelo/numbers/tapi_location.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harvelo/numbers/tapi_line.h"
#include "location_files.h"
#include "platform/telephony/registry_telephony.h"
#include "temp_dir.h"

namespace harvelo::numbers {
namespace {

using telephony::kCurrentIdValue;
using telephony::kLocationsKey;

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class TapiLocationTest : public ::testing::Test {
 protected:
  std::filesystem::path registryFile() const { return dir.path() / "HKEY_LOCAL_MACHINE.reg"; }

  std::string dialable(std::string number) { return tapi.DialableNumber(number, "711", countryCodes); }

  harvelo::test::TempDir dir;
  RegistryStore FLocationRegistry{RegistryRoot::LocalMachine, dir.path()};
  std::vector<std::string> errors;
  ErrorLog logError = [this](const std::string& message) { errors.push_back(message); };
  telephony::RegistryTelephony telephony{RegistryStore(RegistryRoot::LocalMachine, dir.path())};
  TapiLine tapi{telephony};
  const std::vector<std::string> countryCodes = BuildCountryCodes();
};

TEST_F(TapiLocationTest, JobLocationIsSwitchedToAndBackInTheRegistryFile) {
  test::installLocations(dir.path(), 1);
  const int FStartLocation = ReadStartLocation(FLocationRegistry, logError);
  EXPECT_EQ(FStartLocation, 1);
  tapi.InitTapi();
  EXPECT_EQ(dialable("+49 (711) 12345"), "0071112345");

  SetTapiLocation(2, FLocationRegistry, logError);
  EXPECT_NE(fileText(registryFile()).find("\"CurrentID\"=dword:00000002"), std::string::npos);
  EXPECT_EQ(ReadStartLocation(FLocationRegistry, logError), 2);
  EXPECT_EQ(dialable("+49 (711) 12345"), "90114971112345");
  EXPECT_EQ(dialable("+1 (212) 555-1234"), "912125551234");
  EXPECT_EQ(tapi.FTapiCityCode(), "711");  // read at start only

  SetTapiLocation(FStartLocation, FLocationRegistry, logError);
  EXPECT_NE(fileText(registryFile()).find("\"CurrentID\"=dword:00000001"), std::string::npos);
  EXPECT_EQ(dialable("+49 (711) 12345"), "0071112345");
  EXPECT_TRUE(errors.empty());
}

TEST_F(TapiLocationTest, SwitchToALocationThatDoesNotExistLeavesCountryCodeDigitsUntilSwitchedBack) {
  test::installLocations(dir.path(), 1);
  tapi.InitTapi();
  SetTapiLocation(7, FLocationRegistry, logError);
  EXPECT_EQ(dialable("+49 (711) 12345"), "4971112345");
  SetTapiLocation(1, FLocationRegistry, logError);
  EXPECT_EQ(dialable("+49 (711) 12345"), "0071112345");
  EXPECT_TRUE(errors.empty());
}

TEST_F(TapiLocationTest, WithoutLocationsKeyNothingIsWrittenOrReported) {
  SetTapiLocation(2, FLocationRegistry, logError);
  EXPECT_FALSE(std::filesystem::exists(registryFile()));

  FLocationRegistry.writeString("SOFTWARE\\Norvel\\Harvelo", "Setting", "1");
  SetTapiLocation(2, FLocationRegistry, logError);
  EXPECT_FALSE(FLocationRegistry.keyExists(kLocationsKey));
  EXPECT_EQ(ReadStartLocation(FLocationRegistry, logError), 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(TapiLocationTest, StartLocationWithoutCurrentIdIsOneAndReported) {
  test::installLocations(dir.path(), 3);
  EXPECT_EQ(ReadStartLocation(FLocationRegistry, logError), 3);
  FLocationRegistry.deleteValue(kLocationsKey, kCurrentIdValue);
  EXPECT_EQ(ReadStartLocation(FLocationRegistry, logError), 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("has no dword value CurrentID"), std::string::npos) << errors[0];
}

TEST_F(TapiLocationTest, AStoreThatCannotBeWrittenIsReportedAndLeftAsItWas) {
  test::installLocations(dir.path(), 1);
  // the writer lock cannot be taken when its file is a folder, whoever runs the test
  const auto lockFile = dir.path() / ".HKEY_LOCAL_MACHINE.reg.lock";
  std::filesystem::remove(lockFile);
  std::filesystem::create_directory(lockFile);
  SetTapiLocation(2, FLocationRegistry, logError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Cannot set the dialling location 2: cannot lock registry file"), std::string::npos)
      << errors[0];
  EXPECT_EQ(ReadStartLocation(FLocationRegistry, logError), 1);
}

TEST_F(TapiLocationTest, AStoreThatCannotBeReadIsReported) {
  std::filesystem::create_directory(registryFile());
  SetTapiLocation(2, FLocationRegistry, logError);
  EXPECT_EQ(ReadStartLocation(FLocationRegistry, logError), 1);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("is not a regular file"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("Cannot read the current dialling location"), std::string::npos) << errors[1];
}

}  // namespace
}  // namespace harvelo::numbers
