#pragma once
// The texts of the log: date and time in the system's short date and long time formats, the line form and
// the name of the dated log file.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace harvelo::log {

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

using Clock = std::chrono::system_clock;

// The time point formatted in local time with a strftime format.
std::string formatLocalTime(Clock::time_point when, const std::string& format);

// A calendar time formatted with a strftime format.
std::string formatCalendarTime(const std::tm& time, const std::string& format);

// "<short date> <long time>", the time stamp of log lines and of the start line.
std::string logTimestamp(Clock::time_point when, const DateTimeFormats& formats);

// A message as one line, for the log file and standard error: every line break inside it (CR, LF or
// both, as messages join their parts with a carriage return) becomes " - "; line breaks at its ends go.
std::string oneLineText(std::string_view message);

// The file line: "<short date> <long time> (<category>): <message>", the message as one line.
std::string logLineText(Clock::time_point when, const DateTimeFormats& formats, std::string_view category,
                        std::string_view message);

// The date in the short date format with every ".", ":" and "/" removed.
std::string logFileDateText(Clock::time_point when, const DateTimeFormats& formats);

// <program folder>/log/<date text>-<program file name>.log
std::filesystem::path logFilePath(const std::filesystem::path& programFolder, std::string_view programFileName,
                                  Clock::time_point startTime, const DateTimeFormats& formats);

}  // namespace harvelo::log
