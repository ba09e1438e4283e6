#pragma once
// What the runner asks of a destination, whatever its kind: one class per kind (postgres/, odbc/, turbodb/,
// dbase/ beside this folder), picked once by the factory (destinations/destination_factory.h) from the kind
// start-up or the reload read from the job file, and kept in Job::Data.Destination until the reload reads
// the kind again. The opening, the data-set events, the run, its record loops, its lock and the delete phase
// talk to this interface; only the factory and the kinds' own folders know which kind a job has.
//
// The destination's live components stay in Job::Data (Table2, Table4, Query2, PSQLDatabase1, PSQLQuery1),
// where the grids, the sources and the closing find them; a kind works on the ones that are its own. Job-file
// keys are read where they are used, at every use, as before: a destination object caches none of them.
#include <memory>
#include <string>
#include <vector>

#include "harvelo/delete_phase/phase_parts.h"
#include "harvelo/destinations/base/record_destination.h"
#include "harvelo/destinations/base/run_lock.h"

namespace harvelo::engine {
class Job;
}
namespace harvelo::opening {
struct OpenStates;
}
namespace harvelo::run {
struct RunValues;
}
namespace harvelo::db {
class TableDataSet;
}

namespace harvelo::destinations {

class Destination {
 public:
  virtual ~Destination() = default;

  // --- Opening and the data-set events
  // Opens the destination's data set for the opening and the reload; failures are reported through
  // ShowOrLog and leave Start disabled.
  virtual void Open(engine::Job& job) = 0;
  // Why the destination's settings are refused before anything is opened (empty: they are not): a name or a
  // port that no statement may carry. The opening then opens neither the source nor the destination.
  virtual std::string SettingsRefusal(const engine::Job& job) const {
    (void)job;
    return {};
  }
  // Whether the destination's open data sets let Start be enabled (with a usable source).
  virtual bool Usable(const opening::OpenStates& states) const = 0;
  // The same as a table or ODBC source has just opened.
  virtual bool UsableAfterSourceOpened(const opening::OpenStates& states) const { return Usable(states); }
  // Table2 or Table4 opened or closed (the file tables' events; SQL destinations have none).
  virtual void TableOpened(engine::Job& job) { (void)job; }
  virtual void TableClosed(engine::Job& job) { (void)job; }
  // Adds the problems of the open destination that would make a run lose records (destination_checks.h);
  // none by default.
  virtual void CheckFitsTheRun(engine::Job& job, bool deleteOption, std::vector<std::string>& problems) {
    (void)job;
    (void)deleteOption;
    (void)problems;
  }
  // Closes the data set of a destination refused for its problems, so that Start stays disabled.
  virtual void CloseRefused(engine::Job& job) { (void)job; }
  // After a run or the delete phase: the destination view read again; failures are reported, not thrown.
  virtual void RefreshView(engine::Job& job) = 0;
  // Label2 of the open destination.
  virtual std::string Caption(const engine::Job& job) const = 0;

  // --- The run
  // The lock the run holds from its first write to its last; null (the default) when the kind has none or
  // its component is not set up.
  virtual std::unique_ptr<RunLock> Lock(engine::Job& job) {
    (void)job;
    return nullptr;
  }
  // Whether the run keeps a Wendrix name list for this destination.
  virtual bool KeepsNameList() const { return false; }
  // The records of one lookup at a time (RecordDestination); throws when the data set is not open.
  virtual std::unique_ptr<RecordDestination> Records(engine::Job& job) = 0;
  // The same for a whole table or ODBC record loop.
  virtual std::unique_ptr<RecordDestination> LoopRecords(engine::Job& job, run::RunValues& values, bool deleteOption) {
    (void)values;
    (void)deleteOption;
    return Records(job);
  }
  // After the record loop, before the counts: a file table lets go of its key range.
  virtual void AfterRecordLoop(engine::Job& job) { (void)job; }

  // --- The delete phase and the KPX check pass
  // Deletes the records the run did not mark and resets the markers (delete_phase.h has the rules); returns
  // what it could not delete or reset.
  virtual deletephase::SweepFailures Sweep(engine::Job& job) = 0;
  // Empties the markers of the run's scope and nothing else, under the run's lock: at the start of a run, the
  // markers an earlier run left (it ended before it reset them), and in a run that skips its delete
  // phase. No work when no marker is set.
  virtual deletephase::TaskCount ResetMarkers(engine::Job& job) = 0;
  // Whether the KPX numbers are computed by a pass over the whole table after the run (the file tables)
  // instead of in the record loop (SQL destinations); KpxTable is the table of that pass.
  virtual bool HasKpxPass() const { return false; }
  virtual db::TableDataSet* KpxTable(engine::Job& job) {
    (void)job;
    return nullptr;
  }
};

}  // namespace harvelo::destinations
