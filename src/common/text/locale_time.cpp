#include "common/text/locale_time.h"

#include <langinfo.h>

#include <vector>

namespace harvelo::text {

DateTimeFormats DateTimeFormats::fromCurrentLocale() {
  DateTimeFormats formats;
  const char* date = ::nl_langinfo(D_FMT);
  const char* time = ::nl_langinfo(T_FMT);
  formats.shortDate = (date != nullptr && *date != '\0') ? date : "%m/%d/%y";
  formats.longTime = (time != nullptr && *time != '\0') ? time : "%H:%M:%S";
  return formats;
}

std::string formatLocalTime(std::chrono::system_clock::time_point when, const std::string& format) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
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

}  // namespace harvelo::text
