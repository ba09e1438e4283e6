#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/telephony/country_codes.h"
#include "platform/telephony/dialling_location.h"

namespace harvelo::telephony {
namespace {

const DiallingLocation kStuttgart{1, "Stuttgart", "49", "711", "0", "0", "00", "0"};
const DiallingLocation kNewYork{2, "New York", "1", "212", "9", "9", "011", "1"};
const DiallingLocation kCopenhagen{3, "Copenhagen", "45", "", "", "", "00", ""};

constexpr auto kLocal = kTranslateResultCanonical | kTranslateResultLocal;
constexpr auto kLongDistance = kTranslateResultCanonical | kTranslateResultLongDistance;
constexpr auto kInternational = kTranslateResultCanonical | kTranslateResultInternational;

struct TranslationCase {
  const DiallingLocation* from;
  std::string address;
  bool forceLongDistance;
  std::string dialable;
  std::uint32_t flags;
};

TEST(DiallingRulesTest, TranslatesCanonicalNumbersFromEachLocation) {
  const std::vector<TranslationCase> cases{
      // own area, in all the ways it is written
      {&kStuttgart, "+49 (711) 12345", false, "012345", kLocal},
      {&kStuttgart, "+49 (0711) 123-45", false, "012345", kLocal},
      {&kStuttgart, "+49 (0)711 12345", false, "012345", kLocal},
      {&kStuttgart, "+49 711 12345", false, "012345", kLocal},
      {&kStuttgart, "+4971112345", false, "012345", kLocal},
      {&kStuttgart, "+49(0)71112345", false, "012345", kLocal},
      {&kStuttgart, "+49()71112345", false, "012345", kLocal},
      {&kStuttgart, "+49 (711) 12345", true, "0071112345", kLongDistance},
      // another German area
      {&kStuttgart, "+49 (30) 123456", false, "0030123456", kLongDistance},
      {&kStuttgart, "+49 30 / 12 34 56", false, "0030123456", kLongDistance},
      {&kStuttgart, "+49()30123456", true, "0030123456", kLongDistance},
      // abroad; the "(0)" of a country with long-distance prefix 0 is not dialled
      {&kStuttgart, "+1 (212) 555-1234", false, "00012125551234", kInternational},
      {&kStuttgart, "+43 (0)1 234567", false, "000431234567", kInternational},
      {&kStuttgart, "+212 5 22 12 34 56", false, "000212522123456", kInternational},
      // the same numbers from New York
      {&kNewYork, "+1 (212) 555-1234", false, "95551234", kLocal},
      {&kNewYork, "+1 212 555 1234", false, "95551234", kLocal},
      {&kNewYork, "+1 (212) 555-1234", true, "912125551234", kLongDistance},
      {&kNewYork, "+1 (415) 555-0000", false, "914155550000", kLongDistance},
      {&kNewYork, "+49 (711) 12345", false, "90114971112345", kInternational},
      {&kNewYork, "+49 (0)711 12345", false, "90114971112345", kInternational},
      {&kNewYork, "+39 (06) 1234567", false, "901139061234567", kInternational},
      // a location without area code in a country without long-distance prefix
      {&kCopenhagen, "+45 32 12 34 56", false, "32123456", kLongDistance},
      {&kCopenhagen, "+49 (711) 12345", false, "004971112345", kInternational},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from->name + ": " + c.address + (c.forceLongDistance ? " (forced long distance)" : ""));
    TranslateOutput output;
    ASSERT_EQ(translateAddress(c.address, *c.from, c.forceLongDistance, output), LineResult::Success);
    ASSERT_TRUE(output.dialableString.has_value());
    EXPECT_EQ(*output.dialableString, c.dialable);
    EXPECT_EQ(output.translateResults, c.flags);
  }
}

TEST(DiallingRulesTest, ShowsThePartsOfTheDialledNumber) {
  TranslateOutput output;
  ASSERT_EQ(translateAddress("+1 (212) 555-1234", kStuttgart, false, output), LineResult::Success);
  EXPECT_EQ(output.displayableString, "0 00 1 212 5551234");
}

TEST(DiallingRulesTest, DialsOtherAddressesAsTheyStand) {
  TranslateOutput output;
  ASSERT_EQ(translateAddress("0711/123-45", kStuttgart, true, output), LineResult::Success);
  EXPECT_EQ(output.dialableString, "0711/123-45");
  EXPECT_EQ(output.translateResults, 0u);
}

TEST(DiallingRulesTest, RefusesBadAddressesAndLeavesTheOutputAlone) {
  const std::vector<std::pair<std::string, LineResult>> cases{
      {"", LineResult::InvalidAddress},
      {"+", LineResult::InvalidAddress},
      {"+ (711) 12345", LineResult::InvalidAddress},
      {"+49 (711)", LineResult::InvalidAddress},
      {"+49 (711 12345", LineResult::InvalidAddress},
      {"+999 1234", LineResult::InvalidCountryCode},
  };
  for (const auto& [address, expected] : cases) {
    SCOPED_TRACE(address);
    TranslateOutput output;
    output.translateResults = 0x40;
    output.dialableString = "earlier";
    EXPECT_EQ(translateAddress(address, kStuttgart, false, output), expected);
    EXPECT_EQ(output.translateResults, 0x40u);
    EXPECT_EQ(output.dialableString, "earlier");
  }
}

TEST(CountryCodesTest, FirstCodeOfTheListWins) {
  EXPECT_EQ(countryCallingCodes().size(), 225u);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"2125221234", "21"},  {"2135221234", "213"}, {"1212555", "1"},       {"5399123", "5399"},
      {"5391234", "53"},     {"5901234", "5901"},   {"5961234567", "596"}, {"6101234", "6101"},
      {"7051234", "705"},    {"7495123", "7"},      {"4971112345", "49"},  {"9991234", ""},
  };
  for (const auto& [digits, code] : cases) {
    EXPECT_EQ(matchCountryCallingCode(digits), code) << digits;
  }
}

TEST(CountryCodesTest, PrefixesDifferWhereTheCountryDialsDifferently) {
  EXPECT_EQ(countryPrefixes("49").international, "00");
  EXPECT_EQ(countryPrefixes("49").longDistance, "0");
  EXPECT_EQ(countryPrefixes("1").international, "011");
  EXPECT_EQ(countryPrefixes("1").longDistance, "1");
  EXPECT_EQ(countryPrefixes("39").longDistance, "");
}

}  // namespace
}  // namespace harvelo::telephony
