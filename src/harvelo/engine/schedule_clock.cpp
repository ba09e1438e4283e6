#include "harvelo/engine/schedule_clock.h"

#include <cstdio>
#include <stdexcept>

namespace harvelo::engine {

ClockReading ReadingAt(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) throw std::runtime_error("The local time cannot be determined");
  // Built from the numbers rather than through a locale's time format, so that "06:30" stays "06:30".
  char time[8];
  std::snprintf(time, sizeof time, "%02d:%02d", local.tm_hour % 100, local.tm_min % 100);
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", (local.tm_year + 1900) % 10000, (local.tm_mon + 1) % 100,
                local.tm_mday % 100);
  return {time, date};
}

ClockReading LocalClockReading() { return ReadingAt(std::time(nullptr)); }

}  // namespace harvelo::engine
