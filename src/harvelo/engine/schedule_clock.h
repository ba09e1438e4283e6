#pragma once
// The clock of the schedule check. The daily start time of a job file is written "HH:MM" (24 hours, two
// digits each), so the clock is read in exactly that form, whatever the locale says about time formats.
#include <ctime>
#include <functional>
#include <string>

namespace harvelo::engine {

// One reading of the clock: hours and minutes as "HH:MM" and the date as "YYYY-MM-DD", both local time.
struct ClockReading {
  std::string timeHhMm;
  std::string date;
};

// Where the schedule check gets the current time from; tests put a clock of their own in its place.
using ScheduleClock = std::function<ClockReading()>;

// The reading of a moment in local time.
ClockReading ReadingAt(std::time_t when);
// The reading of now in local time (the default ScheduleClock).
ClockReading LocalClockReading();

}  // namespace harvelo::engine
