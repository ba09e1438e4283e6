#include "simulated_timers.h"

#include <cstdio>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace harvelo::test {

using engine::Timer;

namespace {

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
constexpr std::time_t kFirstDay = 1797206400;  // 2026-12-14 00:00:00 UTC

}  // namespace

std::int64_t At(const char* hhmmss, int day) {
  int h = 0, m = 0, s = 0;
  if (std::sscanf(hhmmss, "%d:%d:%d", &h, &m, &s) != 3) throw std::invalid_argument(hhmmss);
  return day * kDayMs + ((h * 60LL + m) * 60 + s) * 1000;
}

SimulatedTimers::SimulatedTimers(std::int64_t startMs) : now_(startMs) {
  slots_[Timer::Timer1].interval = 1000;
  slots_[Timer::Timer2].interval = 55000;
  slots_[Timer::Timer3].interval = 500;
}

engine::ClockReading SimulatedTimers::Reading() const {
  const std::time_t when = kFirstDay + static_cast<std::time_t>(now_ / 1000);
  std::tm utc{};
  gmtime_r(&when, &utc);
  char time[8];
  char date[16];
  std::strftime(time, sizeof time, "%H:%M", &utc);
  std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
  return {time, date};
}

bool SimulatedTimers::Active(Timer timer) const { return slots_.at(timer).active; }

std::vector<std::int64_t> SimulatedTimers::FiredAt(Timer timer) const {
  std::vector<std::int64_t> times;
  for (const auto& [fired, at] : fires) {
    if (fired == timer) times.push_back(at);
  }
  return times;
}

void SimulatedTimers::SetTimerEnabled(Timer timer, bool enabled) {
  ScriptedUi::SetTimerEnabled(timer, enabled);
  Slot& slot = slots_.at(timer);
  slot.active = enabled;
  if (enabled) slot.due = now_ + slot.interval;
}

void SimulatedTimers::RunFor(std::int64_t ms) {
  const std::int64_t end = now_ + ms;
  for (;;) {
    std::int64_t next = std::numeric_limits<std::int64_t>::max();
    for (const auto& [timer, slot] : slots_) {
      if (slot.active && !slot.firing && slot.due < next) next = slot.due;
    }
    if (next > end) break;
    if (next > now_) now_ = next;
    FireDue();
  }
  now_ = end;
}

void SimulatedTimers::Work(std::int64_t ms) {
  for (std::int64_t done = 0; done < ms; done += 1000) {
    now_ += std::min<std::int64_t>(1000, ms - done);
    FireDue();
  }
}

void SimulatedTimers::FireDue() {
  for (bool fired = true; fired;) {
    fired = false;
    for (auto& [timer, slot] : slots_) {
      if (slot.active && !slot.firing && slot.due <= now_) {
        Fire(timer);
        fired = true;
        break;
      }
    }
  }
}

void SimulatedTimers::Fire(Timer timer) {
  Slot& slot = slots_.at(timer);
  slot.due += slot.interval;
  if (slot.due < now_) slot.due = now_ + slot.interval;  // missed intervals are not made up for
  slot.firing = true;
  struct Done {
    Slot& slot;
    ~Done() { slot.firing = false; }
  } done{slot};
  if (job_ == nullptr) throw std::logic_error("SimulatedTimers: no job attached");
  fires.emplace_back(timer, now_);
  switch (timer) {
    case Timer::Timer1:
      job_->Timer1Timer();
      break;
    case Timer::Timer2:
      job_->Timer2Timer();
      break;
    case Timer::Timer3:
      job_->Timer3Timer();
      break;
  }
}

}  // namespace harvelo::test
