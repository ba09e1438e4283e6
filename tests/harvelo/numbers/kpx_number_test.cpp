#include "harvelo/numbers/kpx_number.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harvelo/numbers/digits_only.h"
#include "location_files.h"
#include "platform/telephony/registry_telephony.h"
#include "temp_dir.h"

namespace harvelo::numbers {
namespace {

TEST(DigitsOnlyTest, KeepsTheDigitsInTheirOrder) {
  EXPECT_EQ(DigitsOnly(" +49 (0)711 / 123-45 "), "49071112345");
  EXPECT_EQ(DigitsOnly("Zentrale"), "");
  EXPECT_EQ(DigitsOnly(""), "");
  EXPECT_EQ(DigitsOnly("Durchwahl \xC2\xB2 12"), "12");  // a superscript two is no digit
}

struct KpxCase {
  std::string value;
  std::string areaCode;
  bool akzMapped;
  std::string kpx;
};

// A job at one of the example locations, with the telephony service over a real registry file.
class KpxNumberTest : public ::testing::Test {
 protected:
  void startAt(std::uint32_t locationId) {
    test::installLocations(dir.path(), locationId);
    tapi.InitTapi();
    ASSERT_NE(tapi.FLineApp(), 0u);
  }

  void expectKpx(const std::string& akz, const std::vector<KpxCase>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE("\"" + c.value + "\" with Vorwahl " + c.areaCode + (c.akzMapped ? " and an AKZ<n> set" : ""));
      const KpxJobState job{akz, c.areaCode, c.akzMapped, countryCodes};
      EXPECT_EQ(KpxNumber(c.value, job, tapi), c.kpx);
    }
  }

  harvelo::test::TempDir dir;
  telephony::RegistryTelephony telephony{RegistryStore(RegistryRoot::LocalMachine, dir.path())};
  TapiLine tapi{telephony};
  const std::vector<std::string> countryCodes = BuildCountryCodes();
};

TEST_F(KpxNumberTest, GermanJobWithOutsideLineZero) {
  startAt(1);
  expectKpx("0", {
                     // outside-line code and own area code are cut; what is left has no leading 0
                     {" 0 711 / 123-45", "711", false, "12345"},
                     {" 0 711 / 123-45", "711", true, "12345"},
                     // no own area code: the outside-line code goes in front, unless the map adds it
                     {" 0 711 / 123-45", "999", false, "0071112345"},
                     {" 0 711 / 123-45", "999", true, "071112345"},
                     {"030 / 123456", "711", false, "0030123456"},
                     {"030 / 123456", "711", true, "030123456"},
                     {"123-45", "711", false, "12345"},
                     // only a "+" as the very first character makes a canonical number
                     {" +49 711 12345", "711", false, "4971112345"},
                     // canonical numbers are dialled from Stuttgart; local ones as long-distance calls
                     {"+49 (711) 12345", "711", false, "0071112345"},
                     {"+49 (711) 12345", "999", false, "0071112345"},
                     {"+49 (711) 12345", "", false, "012345"},
                     {"+49 (0)711 12345", "711", false, "0071112345"},
                     {"+49 30 123456", "711", false, "0030123456"},
                     {"+1 (212) 555-1234", "711", false, "00012125551234"},
                     // not translatable as written: the country-code form of its digits is
                     {"+(49) 711 12345", "711", false, "0071112345"},
                 });
}

TEST_F(KpxNumberTest, AmericanJobWithOutsideLineNine) {
  startAt(2);
  expectKpx("9", {
                     {"9 (212) 555-1234", "212", false, "5551234"},
                     {"(212) 555-1234", "212", false, "2125551234"},
                     {"0049 711 12345", "212", false, "9004971112345"},
                     {"0049 711 12345", "212", true, "004971112345"},
                     {"+1 (212) 555-1234", "212", false, "912125551234"},
                     {"+1 415 555 0000", "212", false, "914155550000"},
                     {"+49 30 123456", "212", false, "90114930123456"},
                     {"+49 (0)711 12345", "212", false, "90114971112345"},
                 });
}

TEST_F(KpxNumberTest, WithoutDiallingLocationsCanonicalNumbersBecomeCountryCodeDigits) {
  tapi.InitTapi();  // no registry file
  ASSERT_EQ(tapi.FLineApp(), 0u);
  expectKpx("0", {
                     {"+49 (0)711 12345", "711", false, "49071112345"},
                     {"+49 711 12345", "711", false, "4971112345"},
                     {"+0049 711 12345", "711", false, "4971112345"},
                     {" 0 711 / 123-45", "711", false, "12345"},
                 });
}

}  // namespace
}  // namespace harvelo::numbers
