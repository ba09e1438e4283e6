#pragma once
// The texts the delete phase and the KPX check pass show and log, and the failure that ends the run, shared
// by the phases and the destination kinds' sweeps (destinations/).
#include <cstdint>
#include <string>

#include "db/dataset/dataset.h"
#include "harvelo/delete_phase/delete_phase.h"

namespace harvelo::deletephase {

inline constexpr const char* kDeletingPanel = "Deleting no longer existing records";
inline constexpr const char* kDeletingFinishedPanel = "Deleting no longer existing records finished";
inline constexpr const char* kDeleteLogLine = "Delete no longer existing records";
inline constexpr const char* kResettingText = "Resetting reminder fields";
inline constexpr const char* kResettedSuffix = " reminder fields resetted";
inline constexpr const char* kKpxPanel = "KPX-Check";
inline constexpr const char* kKpxFinishedPanel = "KPX-Check finished";
// The line of an SQL destination's delete phase once its deletion is done: "<n> records deleted" (always this
// form, one blank).
inline std::string DeletedLine(std::int64_t count) { return std::to_string(count) + " records deleted"; }

// What a delete or reset task did: the records it changed and the records it could not change (those of a
// failed statement, or a record that refused the change).
struct TaskCount {
  std::int64_t done = 0;
  std::int64_t failed = 0;
};

// The records the delete phase could not delete and the markers it could not empty.
struct SweepFailures {
  std::int64_t notDeleted = 0;
  std::int64_t notReset = 0;
};

// A destination the phase cannot work on (a missing component or field); ends the run.
class DeletePhaseError : public db::DataSetError {
 public:
  using db::DataSetError::DataSetError;
};

}  // namespace harvelo::deletephase
