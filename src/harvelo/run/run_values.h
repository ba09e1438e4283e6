#pragma once
// Values that live for one job run only, shared by the run and its record loops.
#include <string>

namespace harvelo::run {

// Why a record loop blocks the delete phase of its run (RunValues::BlockDeletePhase).
inline constexpr const char* kNotReadToItsEnd = "the source was not read to its end";
inline constexpr const char* kNotMarked = "a record that exists in the source could not be marked in the destination";
inline constexpr const char* kNotAppended =
    "a record that exists in the source could not be appended to the destination";
inline constexpr const char* kKeyTooLong = "a key of the source is longer than the destination's key field";

struct RunValues {
  // Whether the record loops write KPX numbers (ODBC and PostgreSQL destinations) and the KPX check pass
  // runs (TurboDB and dBase destinations): [Defaults] Generiere_KPX for table, ODBC and Notes sources.
  bool kpxSwitch = false;
  int addedCount = 0;     // records appended by the record loops
  int progressCount = 0;  // number shown in status panel 0
  // Why the delete phase must not run in this run; empty while it may. Set when the source was not read
  // to its end or when a record that exists in the source could not be marked in the destination.
  std::string deletePhaseBlocked;

  void BlockDeletePhase(const std::string& reason) {
    if (deletePhaseBlocked.empty()) deletePhaseBlocked = reason;
  }
};

}  // namespace harvelo::run
