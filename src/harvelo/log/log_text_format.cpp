#include "harvelo/log/log_text_format.h"

#include <langinfo.h>

#include <ctime>
#include <vector>

namespace harvelo::log {

DateTimeFormats DateTimeFormats::fromCurrentLocale() {
  DateTimeFormats formats;
  const char* date = ::nl_langinfo(D_FMT);
  const char* time = ::nl_langinfo(T_FMT);
  formats.shortDate = (date != nullptr && *date != '\0') ? date : "%m/%d/%y";
  formats.longTime = (time != nullptr && *time != '\0') ? time : "%H:%M:%S";
  return formats;
}

std::string formatLocalTime(Clock::time_point when, const std::string& format) {
  const std::time_t seconds = Clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return formatCalendarTime(local, format);
}

std::string formatCalendarTime(const std::tm& time, const std::string& format) {
  // A leading blank keeps an empty result apart from a buffer that was too small.
  const std::string withMark = " " + format;
  std::vector<char> buffer(64 + format.size() * 8);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::size_t n = std::strftime(buffer.data(), buffer.size(), withMark.c_str(), &time);
    if (n > 0) return std::string(buffer.data() + 1, n - 1);
    buffer.resize(buffer.size() * 4);
  }
  return {};
}

std::string logTimestamp(Clock::time_point when, const DateTimeFormats& formats) {
  return formatLocalTime(when, formats.shortDate) + " " + formatLocalTime(when, formats.longTime);
}

std::string oneLineText(std::string_view message) {
  const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  std::string line;
  line.reserve(message.size());
  bool pendingBreak = false;
  for (char c : message) {
    if (isBreak(c)) {
      pendingBreak = !line.empty();
      continue;
    }
    if (pendingBreak) line += " - ";
    pendingBreak = false;
    line += c;
  }
  return line;
}

std::string logLineText(Clock::time_point when, const DateTimeFormats& formats, std::string_view category,
                        std::string_view message) {
  std::string line = logTimestamp(when, formats);
  line += " (";
  line += category;
  line += "): ";
  line += oneLineText(message);
  return line;
}

std::string logFileDateText(Clock::time_point when, const DateTimeFormats& formats) {
  std::string text = formatLocalTime(when, formats.shortDate);
  std::erase_if(text, [](char c) { return c == '.' || c == ':' || c == '/'; });
  return text;
}

std::filesystem::path logFilePath(const std::filesystem::path& programFolder, std::string_view programFileName,
                                  Clock::time_point startTime, const DateTimeFormats& formats) {
  return programFolder / "log" /
         (logFileDateText(startTime, formats) + "-" + std::string(programFileName) + ".log");
}

}  // namespace harvelo::log
