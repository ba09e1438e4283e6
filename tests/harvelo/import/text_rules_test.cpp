// Field splitting, character counting, blank removal, canonical numbers and the two phone rules of the import.
#include <gtest/gtest.h>

#include "harvelo/import/import_text.h"
#include "harvelo/import/phone_rules.h"
#include "harvelo/numbers/tapi_line.h"

namespace harvelo::import {
namespace {

using Fields = std::vector<std::string>;

struct SplitCase {
  std::string delimiter, marker, line;
  long long maxCount;
  Fields expected;
};

TEST(SplitFields, Cases) {
  const std::vector<SplitCase> cases = {
      {";", "", "", 0, {}},
      {";", "", "a;b", -1, {}},
      {"", "", " a;b ", 0, {" a;b "}},                      // no delimiter: the whole line, untrimmed
      {";", "", "a;b;c", 0, {"a", "b", "c"}},
      {";", "", "a;b;c", 2, {"a", "b;c"}},                  // the last allowed field keeps the rest
      {";", "", "a;b;c", 1, {"a;b;c"}},
      {";", "", "a;;b", 0, {"a", "", "b"}},
      {";", "", "a;b;", 0, {"a", "b"}},                      // a trailing delimiter starts no field
      {";", "", ";a", 0, {"", "a"}},
      {";", "", " a\t; b\r", 0, {"a", "b"}},
      {";", "\"", "\"M\xC3\xBCller\";\"x\"", 0, {"M\xC3\xBCller", "x"}},
      {";", "\"", "\"a;b\"", 0, {"a", "b"}},                 // the marker does not protect a delimiter
      {";", "\"", "\"a\"b\"", 0, {"a\"b\""}},                // a marker inside keeps the closing one
      {";", "\"", "a\"", 0, {"a"}},
      {";", "\"", "ab\"c\"", 0, {"ab\"c\""}},
      {";", "\"", "\" a \"", 0, {"a"}},                      // trimmed again after the markers
      {";", "#", "#x#;y", 0, {"x", "y"}},
      {"\xC2\xA7", "", "a\xC2\xA7" "b\xC2\xA7\xC2\xA7" "c", 0, {"a", "b", "", "c"}},  // multi-byte delimiter
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitFields(c.delimiter, c.marker, c.line, c.maxCount), c.expected)
        << "line [" << c.line << "] delimiter [" << c.delimiter << "] marker [" << c.marker << "] max " << c.maxCount;
  }
}

TEST(CountChar, Cases) {
  EXPECT_EQ(CountChar("a;b;c", ";"), 2u);
  EXPECT_EQ(CountChar("", ";"), 0u);
  EXPECT_EQ(CountChar("abc", ""), 0u);
  EXPECT_EQ(CountChar("a;;b", ";;"), 0u);  // more than one character counts nothing
  EXPECT_EQ(CountChar("\xC3\xBC;\xC3\xBC", "\xC3\xBC"), 2u);
  EXPECT_EQ(CountChar("a\tb\t", "\t"), 2u);
}

TEST(RemoveBlanks, OnlyCharacter32) {
  EXPECT_EQ(RemoveBlanks(" 0 30 / 12 34 "), "030/1234");
  EXPECT_EQ(RemoveBlanks("a\tb\xC2\xA0" "c"), "a\tb\xC2\xA0" "c");
  EXPECT_EQ(RemoveBlanks(""), "");
}

struct CanonicalCase {
  std::string number, akz, area;
  std::string expected;
};

TEST(CanonicalFromParts, Cases) {
  const std::vector<std::string> codes = {"1", "41", "49", "7"};
  const std::vector<CanonicalCase> cases = {
      {"123", "0", "30", "+49 30123"},           // N
      {"0123", "0", "30", "+49 30123"},          // 0N: the outside-line code alone
      {"00301234", "0", "30", "+49 301234"},     // 00AN
      {"0 (0 30) 12-34", "0", "30", "+49 301234"},
      {"0301234", "0", "30", "+49 30301234"},    // 0 is the outside-line code here
      {"0301234", "", "30", "+49 301234"},       // no outside-line code: 0AN
      {"1234", "", "30", "+49 301234"},          // and N
      {"+49 30 1234", "0", "30", "+49 30 1234"},  // a plus sign anywhere: unchanged
      {"12+3", "0", "30", "12+3"},
      {"00041441234", "0", "30", "+41 441234"},  // international with the outside-line code
      {"0041441234", "", "30", "+41 441234"},
      {"000999123", "0", "30", "+999123"},         // no known country code
      {"", "0", "30", "+49 30"},                   // neither digits nor a plus sign
      {"abc", "", "30", "+49 30"},
      {"90301234", "9", "30", "+49 301234"},
      {"0301234", "9", "30", "+49 30301234"},      // a leading 0 without the outside-line code
      {"9001234", "9", "30", "+1 234"},
  };
  for (const CanonicalCase& c : cases) {
    EXPECT_EQ(CanonicalFromParts(c.number, c.akz, c.area, "49", codes), c.expected)
        << c.number << " with AKZ [" << c.akz << "]";
  }
}

TEST(CanonicalFromParts, UsesTheJobsCountryCodeList) {
  const std::vector<std::string> codes = numbers::BuildCountryCodes();
  EXPECT_EQ(CanonicalFromParts("00041441234", "0", "30", "49", codes), "+41 441234");
  EXPECT_EQ(CanonicalFromParts("00012125550100", "0", "30", "49", codes), "+1 2125550100");
}

struct PhoneCase {
  std::string value;
  std::string kopfnummer, akz;
  std::string text;
  std::optional<std::string> kpx;
};

TEST(CsvPhoneRule, Cases) {
  const std::vector<std::string> codes = {"1", "41", "49"};
  const std::vector<PhoneCase> cases = {
      {"1234", "", "0", "+49 301234", "00301234"},          // N
      {"030 1234", "", "0", "+49 301234", "00301234"},      // 0A N
      {"(030) 1234", "", "0", "(030) 1234", "00301234"},    // keeps its text
      {"+41 44 1234", "", "0", "+41 44 1234", "00041441234"},
      {"+49 30 1234", "", "0", "+49 30 1234", "00301234"},
      {"", "", "0", "", std::nullopt},
      {"56", "0301234", "0", "+49 30123456", "0030123456"},  // short number behind the exchange's number
      {"089 1", "0301234", "0", "+49 891", "00891"},          // begins with 0: no exchange number
      {"1234", "", "", "+49 301234", "0301234"},
      {"0041 44 1234", "", "0", "+41 441234", "00041441234"},
  };
  for (const PhoneCase& c : cases) {
    const PhoneValue v = CsvPhoneRule(c.value, {c.kopfnummer, c.akz, "30", "49"}, codes);
    EXPECT_EQ(v.text, c.text) << c.value;
    EXPECT_EQ(v.kpx, c.kpx) << c.value;
  }
}

TEST(ExcelPhoneRule, Cases) {
  const std::vector<PhoneCase> cases = {
      {"030/1234", "", "0", "+49(30)1234", "00301234"},          // 0A/N
      {"0 30 / 12 34", "", "0", "+49(30)1234", "00301234"},
      {"0301234567", "", "0", "+49(3012)34567", "00301234567"},   // bracket after the 8th character
      {"089123", "", "0", "+49(8912)3", "0089123"},
      {"0041 44 1234", "", "0", "0041 44 1234", "00041441234"},  // KPX form begins with 000: text kept
      {"+49 30 1234", "", "0", "+49 30 1234", "00301234"},
      {"+41 44 1234", "", "0", "+41 44 1234", "00041441234"},
      {"(030) 1234", "", "0", "(030) 1234", "00301234"},
      {"", "", "0", "", std::nullopt},
      {"56", "0301234", "0", "+49(3012)3456", "0030123456"},
      {"12", "", "", "+49(2)", "02"},                             // the first character is dropped
  };
  for (const PhoneCase& c : cases) {
    const PhoneValue v = ExcelPhoneRule(c.value, {c.kopfnummer, c.akz, "", ""}, false);
    EXPECT_EQ(v.text, c.text) << c.value;
    EXPECT_EQ(v.kpx, c.kpx) << c.value;
  }
}

TEST(ExcelPhoneRule, MobileNumbersAreGrouped) {
  const PhoneRuleSettings settings{"", "0", "", ""};
  PhoneValue v = ExcelPhoneRule("0171/1234567", settings, true);
  EXPECT_EQ(v.text, "+49(171)12 34 567");
  EXPECT_EQ(v.kpx, "001711234567");
  v = ExcelPhoneRule("0171/123456789012345678", settings, true);
  EXPECT_EQ(v.text, "+49(171)12 34 5678901234");  // at most ten characters after the second group
  v = ExcelPhoneRule("0171/1", settings, true);
  EXPECT_EQ(v.text, "+49(171)1  ");
}

}  // namespace
}  // namespace harvelo::import
