#include "platform/number_text/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(NumberText, WritesIntegersWithoutDecimalsAndOtherNumbersShortest) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {4930123456.0, "4930123456"},        // a telephone number stored as a number
      {491701234567890.0, "491701234567890"},  // fifteen digits, still exact
      {-42.0, "-42"},
      {3.25, "3.25"},
      {0.1, "0.1"},
      {-1.5e-7, "-1.5e-07"},
      {1e20, "1e+20"},                     // beyond exact integers: shortest form
      {std::numeric_limits<double>::infinity(), "INF"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(harvelo::numberToText(c.value), c.text) << c.text;
}

}  // namespace
