#include "harvelo/sources/values/value_helpers.h"

#include <string>

#include <gtest/gtest.h>

namespace harvelo::sources {
namespace {

TEST(SqlTextTest, EscapeDoublesTheBackslashItPutsBeforeAQuote) {
  EXPECT_EQ(SqlEscape("'"), "\\\\'");
  EXPECT_EQ(SqlEscape("\\"), "\\\\");
  EXPECT_EQ(SqlEscape("global\\42"), "global\\\\42");
  EXPECT_EQ(SqlEscape("a'b\\c"), "a\\\\'b\\\\c");
  EXPECT_EQ(SqlEscape(""), "");
}

TEST(DigitsAfterDollarTest, DigitsBehindTheFirstDollar) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"+49 (711) 123-45", "4971112345"},      // no "$": every digit
      {"Zentrale$0711 / 12 34", "07111234"},   // after the "$"
      {"1$2$3", "23"},                         // after the first "$" only
      {"0711 12$", ""},                        // nothing after the "$"
      {"", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::string text = c.in;
    EXPECT_EQ(DigitsAfterDollar(text), c.out);
    EXPECT_EQ(text, c.out);
  }
}

TEST(ExternalPrefixTest, OutsideLineCodeInFrontOfExternalNumbers) {
  struct Case {
    const char* number;
    const char* prefix;
    int minLength;
    const char* result;
  } cases[] = {
      // prefix "0", minimum length 3 (the Tobit and GroupWise defaults)
      {"07111234", "0", 3, "007111234"},
      {"12", "0", 3, "12"},                 // an extension
      {"071", "0", 3, "0071"},              // exactly long enough
      {"7111234", "0", 3, "7111234"},       // no prefix
      {"+49 711 1234", "0", 3, "+49 711 1234"},
      {" +49 711 ", "0", 3, "+49 711"},     // "+": the trimmed number
      {"   ", "0", 3, ""},                  // blanks only: empty
      {" 0711", "0", 3, " 0711"},           // the blank is its first character: unchanged, blank kept
      {"0711 ", "0", 3, "00711 "},          // the untrimmed number is prefixed
      // empty prefix: length alone
      {"1234", "", 3, "01234"},
      {"12", "", 3, "12"},
      {"0\xC3\xA4\xC3\xA4", "", 3, "00\xC3\xA4\xC3\xA4"},  // length counted in characters, not bytes
      {"0\xC3\xA4", "", 3, "0\xC3\xA4"},
      // no minimum length: prefix alone, or never
      {"0711", "0", 0, "00711"},
      {"711", "0", -1, "711"},
      {"0711", "", 0, "0711"},
      // a longer prefix must match as a whole
      {"0049711", "00", 5, "00049711"},
      {"0711123", "00", 5, "0711123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.number + "\" prefix \"" + c.prefix + "\" min " + std::to_string(c.minLength));
    EXPECT_EQ(ExternalPrefix(c.number, c.prefix, "0", c.minLength), c.result);
  }
  EXPECT_EQ(ExternalPrefix("0711", "0", "9", 3), "90711");  // the outside-line code as given
}

}  // namespace
}  // namespace harvelo::sources
