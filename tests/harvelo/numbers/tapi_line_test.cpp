#include "harvelo/numbers/tapi_line.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harvelo/numbers/digits_only.h"
#include "location_files.h"
#include "platform/telephony/registry_telephony.h"
#include "temp_dir.h"

namespace harvelo::numbers {
namespace {

using telephony::LineAppHandle;
using telephony::LineResult;
using telephony::TranslateOutput;

// A telephony service whose answers the test sets, recording every translation asked for.
class ScriptedTelephony : public telephony::Telephony {
 public:
  struct Call {
    std::string address;
    std::uint32_t options;
  };

  LineResult tapiGetLocationInfo(std::string& countryCode, std::string& cityCode) override {
    if (!cityCode_) return LineResult::NoLocations;
    countryCode = "49";
    cityCode = *cityCode_;
    return LineResult::Success;
  }
  LineResult lineInitialize(LineAppHandle& lineApp, telephony::LineCallback, std::uint32_t& deviceCount) override {
    lineApp = 42;
    deviceCount = devices_;
    return LineResult::Success;
  }
  LineResult lineNegotiateAPIVersion(LineAppHandle, std::uint32_t, std::uint32_t, std::uint32_t,
                                     std::uint32_t& apiVersion) override {
    apiVersion = 0x00020000;
    return LineResult::Success;
  }
  LineResult lineTranslateAddress(LineAppHandle, std::uint32_t, std::uint32_t, std::string_view address,
                                  std::uint32_t, std::uint32_t options, TranslateOutput& output) override {
    calls.push_back({std::string(address), options});
    return answer ? answer(address, options, output) : LineResult::InvalidAddress;
  }
  LineResult lineShutdown(LineAppHandle) override {
    ++shutdowns;
    return LineResult::Success;
  }

  std::optional<std::string> cityCode_ = "711";
  std::uint32_t devices_ = 1;
  std::function<LineResult(std::string_view, std::uint32_t, TranslateOutput&)> answer;
  std::vector<Call> calls;
  int shutdowns = 0;
};

// Answers the first translation of each number with `first` and a forced long-distance one with
// `forced` (when set).
auto answerWith(std::uint32_t flags, std::optional<std::string> first, std::optional<std::string> forced) {
  return [=](std::string_view, std::uint32_t options, TranslateOutput& output) {
    if (options & telephony::kTranslateOptionForceLongDistance) {
      if (!forced) return LineResult::OperationFailed;
      output.translateResults = telephony::kTranslateResultLongDistance;
      output.dialableString = forced;
      return LineResult::Success;
    }
    output.translateResults = flags;
    output.dialableString = first;
    return LineResult::Success;
  };
}

const std::vector<std::string> kCountryCodes = BuildCountryCodes();

TEST(TapiLineTest, LocalNumbersAreTranslatedAgainAsLongDistanceWhenTheJobHasAnAreaCode) {
  struct Case {
    std::string what;
    std::uint32_t flags;
    std::string areaCode;
    std::optional<std::string> cityCode;
    std::optional<std::string> forced;
    bool forcedCall;
    std::string result;
  };
  constexpr auto kLocal = telephony::kTranslateResultLocal;
  constexpr auto kLongDistance = telephony::kTranslateResultLongDistance;
  const std::vector<Case> cases{
      {"local", kLocal, "711", "711", "0 0711 12345", true, "0071112345"},
      {"local, default area code", kLocal, "999", "711", "0 0711 12345", true, "0071112345"},
      {"local, city code unreadable (blanks)", kLocal, "711", std::nullopt, "0 0711 12345", true, "0071112345"},
      {"local, no area code in the job", kLocal, "", "711", "0 0711 12345", false, "012345"},
      {"local, location without area code", kLocal, "711", "", "0 0711 12345", false, "012345"},
      {"long distance", kLongDistance, "711", "711", "0 0711 12345", false, "012345"},
      {"local, second translation fails", kLocal, "711", "711", std::nullopt, true, "012345"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedTelephony service;
    service.cityCode_ = c.cityCode;
    service.answer = answerWith(c.flags, "0 12345", c.forced);
    TapiLine tapi(service);
    tapi.InitTapi();
    std::string number = "+49 (711) 12345";
    EXPECT_EQ(tapi.DialableNumber(number, c.areaCode, kCountryCodes), c.result);
    ASSERT_EQ(service.calls.size(), c.forcedCall ? 2u : 1u);
    if (c.forcedCall) {
      EXPECT_EQ(service.calls[1].options, telephony::kTranslateOptionForceLongDistance);
    }
    EXPECT_EQ(number, "+49 (711) 12345");
  }
}

TEST(TapiLineTest, TranslationWithoutDialableStringGivesTheDigitsOfTheNumber) {
  ScriptedTelephony service;
  service.answer = answerWith(telephony::kTranslateResultInternational, std::nullopt, std::nullopt);
  TapiLine tapi(service);
  tapi.InitTapi();
  std::string number = "+43 1 234567";
  EXPECT_EQ(tapi.DialableNumber(number, "711", kCountryCodes), "431234567");
}

TEST(TapiLineTest, UntranslatableNumbersAreTriedAgainInCountryCodeForm) {
  struct Case {
    std::string number;
    std::string secondAddress;  // also what the caller's variable holds afterwards
  };
  const std::vector<Case> cases{
      {"+49 (0)711 12345", "+49(0)71112345"},
      {"0049 711 12345", "+49()71112345"},
      {"00596 0 123456", "+596(0)123456"},
      {"212 522 123", "+21()2522123"},
      {"+1-800-555", "+1()800555"},
      {"999 123", "999123"},
      {"000", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    ScriptedTelephony service;  // every translation fails
    TapiLine tapi(service);
    tapi.InitTapi();
    std::string number = c.number;
    const std::string result = tapi.DialableNumber(number, "711", kCountryCodes);
    ASSERT_EQ(service.calls.size(), 2u);
    EXPECT_EQ(service.calls[0].address, c.number);
    EXPECT_EQ(service.calls[1].address, c.secondAddress);
    EXPECT_EQ(number, c.secondAddress);
    EXPECT_EQ(result, DigitsOnly(c.secondAddress));
  }
}

TEST(TapiLineTest, NoLineDeviceShutsTheApplicationDown) {
  ScriptedTelephony service;
  service.devices_ = 0;
  {
    TapiLine tapi(service);
    tapi.InitTapi();
    EXPECT_EQ(tapi.FLineApp(), 0u);
    EXPECT_EQ(service.shutdowns, 1);
  }
  EXPECT_EQ(service.shutdowns, 1);
}

TEST(TapiLineTest, TheLineApplicationEndsWithTheJob) {
  ScriptedTelephony service;
  {
    TapiLine tapi(service);
    tapi.InitTapi();
    EXPECT_EQ(tapi.FLineApp(), 42u);
    EXPECT_EQ(tapi.FLineApiVersion(), 0x00020000u);
    EXPECT_EQ(service.shutdowns, 0);
  }
  EXPECT_EQ(service.shutdowns, 1);
}

TEST(TapiLineTest, StartsOverTheRegistryLocations) {
  harvelo::test::TempDir dir;
  test::installLocations(dir.path(), 1);
  telephony::RegistryTelephony service{RegistryStore(RegistryRoot::LocalMachine, dir.path())};
  TapiLine tapi(service);
  tapi.InitTapi();
  EXPECT_NE(tapi.FLineApp(), 0u);
  EXPECT_EQ(tapi.FLineDeviceCount(), 1u);
  EXPECT_EQ(tapi.FLineDeviceId(), 0u);
  EXPECT_EQ(tapi.FLineApiVersion(), telephony::kHighestApiVersion);
  EXPECT_EQ(tapi.FTapiCityCode(), "711");
}

TEST(TapiLineTest, WithoutLocationsTheLineStaysClosedAndTheCityCodeIsBlank) {
  harvelo::test::TempDir dir;
  telephony::RegistryTelephony service{RegistryStore(RegistryRoot::LocalMachine, dir.path())};
  TapiLine tapi(service);
  tapi.InitTapi();
  EXPECT_EQ(tapi.FLineApp(), 0u);
  EXPECT_EQ(tapi.FTapiCityCode(), std::string(9, ' '));
}

}  // namespace
}  // namespace harvelo::numbers
