#pragma once
// The texts the delete phase and the KPX check pass show and log, and the failure that ends the run, shared
// by the phases and the destination kinds' sweeps (destinations/).
#include "db/dataset/dataset.h"
#include "harvelo/delete_phase/delete_phase.h"

namespace harvelo::deletephase {

inline constexpr const char* kDeletingPanel = "Deleting no longer existing records";
inline constexpr const char* kDeletingFinishedPanel = "Deleting no longer existing records finished";
inline constexpr const char* kDeleteLogLine = "Delete no longer existing records";
inline constexpr const char* kResettingText = "Resetting reminder fields";
inline constexpr const char* kKpxPanel = "KPX-Check";
inline constexpr const char* kKpxFinishedPanel = "KPX-Check finished";

// A destination the phase cannot work on (a missing component or field); ends the run.
class DeletePhaseError : public db::DataSetError {
 public:
  using db::DataSetError::DataSetError;
};

}  // namespace harvelo::deletephase
