#include "platform/variant/variant_text.h"

#include <clocale>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "german_locale.h"
#include "temp_dir.h"

namespace harvelo {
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

}  // namespace
}  // namespace harvelo
