#pragma once
// What the CSV and the Excel import share while they run inside the job: the staging table with its
// remembered indexes, the job's status bar, log and form, and the waits.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "harvelo/engine/job.h"
#include "harvelo/import/import_settings.h"
#include "harvelo/import/staging_table.h"

namespace harvelo::import {

struct ImportOptions {
  // The pause after a failed step and before the job run is started.
  std::chrono::milliseconds settleDelay{2000};
  // How to wait; empty: the calling thread sleeps.
  std::function<void(std::chrono::milliseconds)> sleep;
};

class ImportContext {
 public:
  ImportContext(engine::Job& job, StagingTable& staging, std::vector<dbase::IndexDef> remembered,
                ImportOptions options);

  engine::Job& job() { return job_; }
  StagingTable& staging() { return staging_; }
  const std::vector<dbase::IndexDef>& rememberedIndexes() const { return remembered_; }

  void Pump();
  void Status(const std::string& text);
  void Counter(long long value);
  void EnableForm(bool enabled);
  void Info(const std::string& message);
  void Error(const std::string& message);
  void Wait();

  // Closes the job's live staging data set and prepares the staging table for the import: status text,
  // emptied, remembered indexes deleted, opened in physical order, status "Importing from <what>", counter
  // 0. False when emptying or deleting failed (nothing is logged; the caller does it).
  bool PrepareStaging(const std::string& what);
  // Whether this import has begun to change the staging table (PrepareStaging was called).
  bool StagingChanged() const { return stagingChanged_; }
  // "<n> records from <what> imported" and the source caption.
  void Finish(long long counter, const std::string& what);

  // Writes one staging record: NAME from its column, every other field whose column is above 0, the phone
  // fields through `phoneRule` when their rule is on. `valueAt` gives the text of a column (it throws for a
  // column the line or row does not have). The record is cancelled when anything fails.
  using ValueAt = std::function<std::string(int column)>;
  using PhoneRule = std::function<PhoneValue(const PhoneField& phone, const std::string& value)>;
  void WriteRecord(const ColumnMap& map, const ValueAt& valueAt, const PhoneRule& phoneRule);

  // One guarded record: runs `write`; a failure (other than an ImportReadError) is logged as
  // "Rec. <number> <what> Import Error" with the failure's own message, and the record is cancelled.
  // number: the CSV file's line, or the count of Excel rows read before the row.
  void GuardRecord(long long number, const std::string& what, const std::function<void()>& write);
  // Records GuardRecord logged and cancelled in this import.
  long long FailedRecords() const { return failedRecords_; }

 private:
  engine::Job& job_;
  StagingTable& staging_;
  std::vector<dbase::IndexDef> remembered_;
  ImportOptions options_;
  bool stagingChanged_ = false;
  long long failedRecords_ = 0;
};

}  // namespace harvelo::import
