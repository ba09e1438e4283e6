#pragma once
// The three timers of the main window on a simulated clock: a person scripted as in the engine tests whose
// timers fall due on simulated milliseconds instead of real ones. A timer fires again at its interval
// until its handler stops it; processing pending messages (as a run does) fires whatever is due, but never
// a timer whose handler is still running, as with Qt's timers.
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "harvelo/engine/job.h"
#include "scripted_ui.h"

namespace harvelo::test {

class SimulatedTimers : public ScriptedUi {
 public:
  // startMs: milliseconds after midnight of the first simulated day (2026-12-14).
  explicit SimulatedTimers(std::int64_t startMs);

  // The job whose handlers the timers call (Timer2 reads the job's clock).
  void Attach(engine::Job& job) { job_ = &job; }
  // A clock for the job that reads the simulated time.
  engine::ScheduleClock Clock() const {
    return [this] { return Reading(); };
  }
  engine::ClockReading Reading() const;
  std::int64_t Now() const { return now_; }
  bool Active(engine::Timer timer) const;
  // Every firing, with the simulated time it happened at.
  std::vector<std::pair<engine::Timer, std::int64_t>> fires;
  // The simulated times at which `timer` fired.
  std::vector<std::int64_t> FiredAt(engine::Timer timer) const;

  // Lets `ms` of simulated time pass, firing the timers that fall due in their order.
  void RunFor(std::int64_t ms);
  // Work inside a handler that takes `ms` of simulated time and processes pending messages every second.
  void Work(std::int64_t ms);

  void SetTimerEnabled(engine::Timer timer, bool enabled) override;
  void ProcessPendingMessages() override { FireDue(); }

 private:
  struct Slot {
    std::int64_t interval = 0;
    bool active = false;
    bool firing = false;
    std::int64_t due = 0;
  };
  void FireDue();
  void Fire(engine::Timer timer);

  engine::Job* job_ = nullptr;
  std::int64_t now_;
  std::map<engine::Timer, Slot> slots_;
};

// Milliseconds after midnight for "HH:MM:SS" on day `day` (0: the first simulated day).
std::int64_t At(const char* hhmmss, int day = 0);

}  // namespace harvelo::test
