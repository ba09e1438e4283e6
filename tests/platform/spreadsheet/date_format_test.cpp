#include "platform/spreadsheet/date_format.h"

#include <gtest/gtest.h>

namespace {

using harvelo::spreadsheet::DateFormat;

constexpr double k14Dec2026 = 46370;  // a Monday

TEST(DateFormat, RendersDateAndTimeCodes) {
  const struct {
    const char* code;
    double serial;
    const char* text;
  } cases[] = {
      {"dd.mm.yyyy", k14Dec2026, "14.12.2026"},
      {"d/m/yy", k14Dec2026 + 0.75, "14/12/26"},
      {"d-mmm-yy", k14Dec2026, "14-Dez-26"},
      {"[$-409]d-mmm-yy", k14Dec2026, "14-Dec-26"},
      {"dddd, d. mmmm yyyy", k14Dec2026, "Montag, 14. Dezember 2026"},
      {"[$-409]ddd mmmmm", k14Dec2026, "Mon D"},
      {"yyyy-mm-dd hh:mm", k14Dec2026 + 0.5 + 5.0 / 1440, "2026-12-14 12:05"},  // second "mm" are minutes
      {"h:mm AM/PM", 0.75, "6:00 PM"},
      {"hh:mm a/p", 0.25, "06:00 a"},
      {"hh:mm:ss", 0.5 + 1.0 / 86400 - 0.4 / 86400, "12:00:01"},  // rounded to the second shown
      {"h:mm:ss", 0.99999999, "0:00:00"},                          // rounds into the next day
      {"mm:ss.0", 90.26 / 86400, "01:30.3"},
      {"[h]:mm", 1.5, "36:00"},
      {"[mm]:ss", 2.0 / 24, "120:00"},
      {"dd.mm.yyyy \"Uhr\" hh\\h", k14Dec2026 + 0.5, "14.12.2026 Uhr 12h"},
      {"[Red]dd.mm.yyyy;@", k14Dec2026, "14.12.2026"},
  };
  for (const auto& c : cases) {
    const auto format = DateFormat::compile(c.code);
    ASSERT_TRUE(format) << c.code;
    EXPECT_EQ(format->render(c.serial, false).value_or("<none>"), c.text) << c.code;
  }
}

TEST(DateFormat, FollowsExcelsCalendars) {
  const auto format = DateFormat::builtin(14);
  ASSERT_TRUE(format);
  EXPECT_EQ(*format->render(1, false), "01.01.1900");
  EXPECT_EQ(*format->render(59, false), "28.02.1900");
  EXPECT_EQ(*format->render(60, false), "29.02.1900");  // the day Excel counts that never was
  EXPECT_EQ(*format->render(61, false), "01.03.1900");
  EXPECT_EQ(*format->render(0, false), "00.01.1900");
  EXPECT_EQ(*format->render(2958465, false), "31.12.9999");
  EXPECT_EQ(*format->render(0, true), "01.01.1904");
  EXPECT_EQ(*format->render(k14Dec2026 - 1462, true), "14.12.2026");
  EXPECT_FALSE(format->render(-1, false));
  EXPECT_FALSE(format->render(2958466, false));
  EXPECT_EQ(*DateFormat::compile("dddd")->render(k14Dec2026 - 1462, true), "Montag");
}

TEST(DateFormat, LeavesOtherCodesAlone) {
  for (const char* code : {"General", "0", "0.00", "#,##0.00 \"h\"", "[Red]0.00", "[$€-407] #,##0.00", "0.00E+00", "@",
                           "\"dd.mm.yyyy\""}) {
    EXPECT_FALSE(DateFormat::compile(code)) << code;
  }
  EXPECT_FALSE(DateFormat::builtin(0));
  EXPECT_FALSE(DateFormat::builtin(2));
  EXPECT_FALSE(DateFormat::builtin(49));
  for (int id : {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47}) EXPECT_TRUE(DateFormat::builtin(id)) << id;
}

}  // namespace
