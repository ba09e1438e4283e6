#pragma once
// Values that live for one job run only, shared by the run and its record loops.
#include <stdexcept>
#include <string>

namespace harvelo::run {

// Why a record loop blocks the delete phase of its run (RunValues::BlockDeletePhase).
inline constexpr const char* kNotReadToItsEnd = "the source was not read to its end";
inline constexpr const char* kNotMarked = "a record that exists in the source could not be marked in the destination";
inline constexpr const char* kNotAppended =
    "a record that exists in the source could not be appended to the destination";
inline constexpr const char* kKeyTooLong = "a key of the source is longer than the destination's key field";

// Ends a run whose record loop was stopped (RunValues::StopLoop); its message is the err line that says why.
class RecordLoopStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RunValues {
  // Whether the record loops write KPX numbers (ODBC and PostgreSQL destinations) and the KPX check pass
  // runs (TurboDB and dBase destinations): [Defaults] Generiere_KPX for table, ODBC and Notes sources.
  bool kpxSwitch = false;
  // Records appended by the record loops, as the destination took them.
  int addedCount = 0;
  int progressCount = 0;  // number shown in status panel 0
  // Why the delete phase must not run in this run; empty while it may. Set when the source was not read
  // to its end or when a record that exists in the source could not be marked in the destination.
  std::string deletePhaseBlocked;

  // Why the record loop must stop (the destination's server can no longer be reached: the err line that says
  // so); empty while it may go on. A write whose failure arrives later than its record sets it; the loop
  // stops at its next record and the run ends with this error (no delete phase, exit status 1).
  std::string loopStopped;

  void BlockDeletePhase(const std::string& reason) {
    if (deletePhaseBlocked.empty()) deletePhaseBlocked = reason;
  }
  void StopLoop(const std::string& reason) {
    BlockDeletePhase(reason);
    if (loopStopped.empty()) loopStopped = reason;
  }
  // Throws RecordLoopStopped once the loop was stopped.
  void ThrowIfStopped() const {
    if (!loopStopped.empty()) throw RecordLoopStopped(loopStopped);
  }
};

}  // namespace harvelo::run
