#pragma once
// A PostgreSQL destination: the phone-book table [Ziel] TableName (made when missing) in the database of the
// connection PSQLDatabase1, shown through the query PSQLQuery1.
//   - Opening: the view statement of sql_view.h; the port and the names are checked before any statement.
//     The table is made only when the source opened: a job that cannot read creates nothing.
//   - Checks: the table has a primary key (every change of a record is written by it); with the delete option
//     on, the row identifier of the delete statements ([Ziel] ID) is unique (the primary key or a unique index
//     of its own) and NOT NULL; a repeated identifier deletes marked records, a row without one is never
//     deleted.
//   - Run lock: a session advisory lock on the destination connection, keyed by the table's object
//     identifier (advisory locks are kept per database, so database and table make the lock); the table of
//     a Wendrix template job is the template's table. While it is held, the connection does not connect
//     again after a lost connection (PgConnection::holdSession): the run writes nothing more.
//   - Records: a select by key, the key a statement parameter; a whole loop holds the table in memory
//     (postgres_records.h). The record loop writes the KPX numbers.
//   - Delete phase: delete and reset in batches on the server (postgres_sweep.cpp); the same reset empties
//     the markers an earlier run left, at the start of a run and in a run that skips its delete phase.
#include "harvelo/destinations/base/destination.h"

namespace harvelo::destinations {

class PostgresDestination : public Destination {
 public:
  void Open(engine::Job& job) override;
  std::string SettingsRefusal(const engine::Job& job) const override;
  bool Usable(const opening::OpenStates& states) const override;
  void CheckFitsTheRun(engine::Job& job, bool deleteOption, std::vector<std::string>& problems) override;
  void CloseRefused(engine::Job& job) override;
  void RefreshView(engine::Job& job) override;
  std::string Caption(const engine::Job& job) const override;

  std::unique_ptr<RunLock> Lock(engine::Job& job) override;
  bool KeepsNameList() const override { return true; }
  std::unique_ptr<RecordDestination> Records(engine::Job& job) override;
  std::unique_ptr<RecordDestination> LoopRecords(engine::Job& job, run::RunValues& values, bool deleteOption) override;

  deletephase::SweepFailures Sweep(engine::Job& job) override;
  deletephase::TaskCount ResetMarkers(engine::Job& job) override;
};

}  // namespace harvelo::destinations
