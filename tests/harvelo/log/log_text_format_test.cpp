#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <utility>
#include <vector>

#include "harvelo/log/log_text_format.h"
#include "log_test_support.h"

namespace harvelo::log {
namespace {

using test::localTime;

TEST(LogTextFormat, LineHasDateTimeCategoryAndMessage) {
  const auto when = localTime(2026, 12, 14, 9, 5, 7);
  EXPECT_EQ(logLineText(when, test::kGerman, "inf", "Ready."), "14.12.2026 09:05:07 (inf): Ready.");
  EXPECT_EQ(logLineText(when, test::kCLocale, "err", "x"), "12/14/26 09:05:07 (err): x");
  EXPECT_EQ(logLineText(when, test::kUnitedStates, "con", ""), "12/14/2026 09:05:07 AM (con): ");
}

// Messages join their parts with a carriage return; in the file (and on standard error) a bare carriage
// return would make a terminal overwrite the line, so every message reads as one line there.
TEST(LogTextFormat, MessageWithLineBreaksIsOneLine) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"no break", "no break"},
      {"Could not open source /x/p.dbf\rNo such file", "Could not open source /x/p.dbf - No such file"},
      {"FATAL:  password authentication failed\n\rCan not open destination phone",
       "FATAL:  password authentication failed - Can not open destination phone"},
      {"a\r\nb\nc\r\r\n", "a - b - c"},
      {"\r\nleading", "leading"},
      {"\r", ""},
  };
  for (const auto& [message, expected] : cases) EXPECT_EQ(oneLineText(message), expected) << message;
  const auto when = localTime(2026, 12, 14, 9, 5, 7);
  EXPECT_EQ(logLineText(when, test::kGerman, "err", "x\ry"), "14.12.2026 09:05:07 (err): x - y");
}

struct FileNameCase {
  DateTimeFormats formats;
  const char* expected;
};

TEST(LogTextFormat, FileNameDropsDotsColonsAndSlashesOnly) {
  const auto day = localTime(2026, 12, 14, 23, 59, 0);
  const FileNameCase cases[] = {
      {test::kGerman, "/opt/harvelo/log/14122026-harvelo.log"},
      {test::kCLocale, "/opt/harvelo/log/121426-harvelo.log"},
      {test::kUnitedStates, "/opt/harvelo/log/12142026-harvelo.log"},
      {{"%Y-%m-%d", "%T"}, "/opt/harvelo/log/2026-12-14-harvelo.log"},
      {{"%d. %b:%y", "%T"}, "/opt/harvelo/log/14 Dec26-harvelo.log"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logFilePath("/opt/harvelo", "harvelo", day, c.formats), std::filesystem::path(c.expected))
        << c.formats.shortDate;
  }
}

TEST(LogTextFormat, FormatsComeFromTheCLibraryLocale) {
  const char* previous = std::setlocale(LC_TIME, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  std::setlocale(LC_TIME, "C");
  const auto formats = DateTimeFormats::fromCurrentLocale();
  EXPECT_EQ(formats.shortDate, "%m/%d/%y");
  EXPECT_EQ(formats.longTime, "%H:%M:%S");
  if (std::setlocale(LC_TIME, "de_DE.UTF-8") != nullptr) {
    EXPECT_EQ(DateTimeFormats::fromCurrentLocale().shortDate, "%d.%m.%Y");
  }
  std::setlocale(LC_TIME, saved.c_str());
}

}  // namespace
}  // namespace harvelo::log
