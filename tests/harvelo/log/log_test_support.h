#pragma once
// Fixed times and file reading for the log tests.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harvelo/log/log_text_format.h"

namespace harvelo::log::test {

// A local time (whatever the time zone of the test run).
inline Clock::time_point localTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&tm));
}

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline const DateTimeFormats kGerman{"%d.%m.%Y", "%H:%M:%S"};
inline const DateTimeFormats kCLocale{"%m/%d/%y", "%H:%M:%S"};
inline const DateTimeFormats kUnitedStates{"%m/%d/%Y", "%I:%M:%S %p"};

}  // namespace harvelo::log::test
