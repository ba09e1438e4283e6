#include "harvelo/delete_phase/delete_phase.h"

#include <cstdint>
#include <string>

#include "harvelo/delete_phase/phase_parts.h"
#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"

namespace harvelo::deletephase {

namespace {

std::string Counted(std::int64_t count, const char* singular, const char* plural) {
  return count == 1 ? std::string("1 ") + singular : std::to_string(count) + " " + plural;
}

// The lines of what the phase could not do, apart from the record loop's error count.
void LogFailures(engine::Job& job, const SweepFailures& failures) {
  if (failures.notDeleted > 0) {
    job.LogLine(Counted(failures.notDeleted, "record", "records") + " could not be deleted", "inf");
  }
  if (failures.notReset > 0) {
    job.LogLine(Counted(failures.notReset, "reminder field", "reminder fields") + " could not be reset", "inf");
  }
}

}  // namespace

void DeletePhase(engine::Job& job) {
  engine::UserInterface& ui = job.Ui();
  ui.SetStatusPanel(1, kDeletingPanel);
  ui.SetStatusPanel(0, "0");
  ui.ProcessPendingMessages();
  ui.SetBusyCursor(true);
  const SweepFailures failures = destinations::DestinationOf(job).Sweep(job);
  ui.SetBusyCursor(false);
  ui.SetStatusPanel(1, kDeletingFinishedPanel);
  LogFailures(job, failures);
}

void ResetLeftMarkers(engine::Job& job) {
  const TaskCount count = destinations::DestinationOf(job).ResetMarkers(job);
  if (count.done > 0) {
    job.LogLine(std::to_string(count.done) +
                    " reminder fields that an earlier run left (it ended before it reset them) resetted",
                "inf");
  }
  LogFailures(job, {0, count.failed});
}

void ResetMarkersOfSkippedPhase(engine::Job& job) {
  job.LogLine(kResettingText, "inf");
  const TaskCount count = destinations::DestinationOf(job).ResetMarkers(job);
  job.LogLine(std::to_string(count.done) + kResettedSuffix, "inf");
  LogFailures(job, {0, count.failed});
}

}  // namespace harvelo::deletephase
