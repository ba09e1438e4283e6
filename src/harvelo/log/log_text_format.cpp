#include "harvelo/log/log_text_format.h"

namespace harvelo::log {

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
