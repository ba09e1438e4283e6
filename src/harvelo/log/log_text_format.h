#pragma once
// The texts of the log: its time stamps in the system's short date and long time formats, the line form and
// the name of the dated log file.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/text/locale_time.h"

namespace harvelo::log {

using text::DateTimeFormats;
using text::formatCalendarTime;
using text::formatLocalTime;

using Clock = std::chrono::system_clock;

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
