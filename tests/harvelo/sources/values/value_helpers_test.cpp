#include "harvelo/sources/values/value_helpers.h"

#include <clocale>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "german_locale.h"
#include "platform/variant/variant.h"
#include "temp_dir.h"

namespace harvelo::sources {
namespace {

struct TextCase {
  const char* what;
  Variant value;
  std::string text;
};

class ReadableObject : public VariantObject {
 public:
  explicit ReadableObject(std::string text) : text_(std::move(text)) {}
  std::string valueText() const override { return text_; }

 private:
  std::string text_;
};

class FailingObject : public VariantObject {
 public:
  std::string valueText() const override { throw std::runtime_error("no default property"); }
};

Variant strings(long lowBound, std::vector<std::string> texts) {
  std::vector<Variant> elements;
  for (auto& t : texts) elements.push_back(Variant::string(std::move(t)));
  return Variant::array(lowBound, std::move(elements));
}

// Dates and decimals follow the locale; the tests run in the C locale.
class VariantToTextTest : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(VariantToTextTest, EveryTypeGivesItsText) {
  const std::vector<TextCase> cases = {
      {"empty", Variant(), ""},
      {"null", Variant::null(), ""},
      {"16-bit integer", Variant::int16(-32768), "-32768"},
      {"32-bit integer", Variant::int32(2147483647), "2147483647"},
      {"byte", Variant::byte(255), "255"},
      {"error code", Variant::error(-2147352572), "-2147352572"},
      {"integral double, a phone number kept as a number", Variant::real(4971112345.0), "4971112345"},
      {"double", Variant::real(-0.25), "-0.25"},
      {"single in its own precision", Variant::single(0.1f), "0.1"},
      {"currency", Variant::currency(123456), "12.3456"},
      {"date at midnight", Variant::date(46005.0), "12/14/25"},
      {"date and time", Variant::date(46005.5 + 1.0 / 86400.0 * 7), "12/14/25 12:00:07"},
      {"date before 1899-12-30, time as the unsigned fraction", Variant::date(-1.25), "12/29/99 06:00:00"},
      {"string", Variant::string("M\xC3\xBCller, Hans"), "M\xC3\xBCller, Hans"},
      {"empty string", Variant::string(""), ""},
      {"object", Variant::object(std::make_shared<ReadableObject>("Zentrale")), "Zentrale"},
      {"object that fails", Variant::object(std::make_shared<FailingObject>()), ""},
      {"true", Variant::boolean(true), "True"},
      {"false", Variant::boolean(false), "False"},
      {"other type", Variant::other(), ""},
      {"zero-based array: first element only", strings(0, {"first", "second", "third"}), "first"},
      {"empty zero-based array", strings(0, {}), ""},
      {"one-based array", strings(1, {"first", "second"}), ""},
      {"array from -2: elements up to index 0", strings(-2, {"a", "b", "c", "d"}), "a, b, c"},
      {"array of arrays", Variant::array(0, {strings(0, {"inner", "x"}), Variant::string("y")}), "inner"},
      {"array of mixed types", Variant::array(-1, {Variant::int32(7), Variant::boolean(true)}), "7, True"},
      {"byte array: its first byte", Variant::bytes(std::string("\xFF\xD8\xFF", 3)), "255"},
      {"empty byte array", Variant::bytes(""), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VariantToText(c.value), c.text);
  }
}

TEST_F(VariantToTextTest, DecimalsAndDatesFollowTheLocale) {
  const test::TempDir dir;
  const test::GermanLocale german(dir.path());
  if (!german.active()) GTEST_SKIP() << "no German locale can be made here";
  EXPECT_EQ(VariantToText(Variant::real(-0.25)), "-0,25");
  EXPECT_EQ(VariantToText(Variant::date(46005.5)), "14.12.2025 12:00:00");
}

TEST(SqlTextTest, QuoteDoublesQuotesAndBackslashes) {
  EXPECT_EQ(SqlQuote("O'Brien \\ Co"), "O''Brien \\\\ Co");
  EXPECT_EQ(SqlQuote("'\\"), "''\\\\");
  EXPECT_EQ(SqlQuote("plain"), "plain");
  EXPECT_EQ(SqlQuote(""), "");
}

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
