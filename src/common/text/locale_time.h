#pragma once
// Date and time texts in the system's short date and long time formats, as the C library gives them for the
// process's LC_TIME locale: the log's time stamps and the text of a date value use them alike.
#include <chrono>
#include <ctime>
#include <string>

namespace harvelo::text {

// strftime formats of the system's short date and long time. The C library gives them per locale
// (nl_langinfo D_FMT and T_FMT of LC_TIME):
//   C / POSIX    "%m/%d/%y"  "%H:%M:%S"     -> 12/14/26 09:05:07
//   en_US.UTF-8  "%m/%d/%Y"  "%r"           -> 12/14/2026 09:05:07 AM
//   de_DE.UTF-8  "%d.%m.%Y"  "%T"           -> 14.12.2026 09:05:07
struct DateTimeFormats {
  std::string shortDate;
  std::string longTime;

  // The formats of the process's current LC_TIME locale (the program sets it from the environment at start).
  static DateTimeFormats fromCurrentLocale();
};

// The time point formatted in local time with a strftime format.
std::string formatLocalTime(std::chrono::system_clock::time_point when, const std::string& format);

// A calendar time formatted with a strftime format.
std::string formatCalendarTime(const std::tm& time, const std::string& format);

}  // namespace harvelo::text
