#pragma once
// Small helpers of the record loops for records whose change failed.
#include <exception>

#include "db/dataset/dataset.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::run {

// Counts a source record whose change could not be written (FErrorCount, FHadErrors).
void CountFailedRecord(engine::Job& job);
// The same, and logs why ("err"): each distinct reason once per run, so that a mistyped column that fails
// every record is named once instead of thousands of times. `key`: the record key of the record that failed.
void CountFailedRecord(engine::Job& job, const std::string& key, const std::exception& reason);
// Logs why the change of the record with this key failed, unless this run has logged the same reason before:
// "A record could not be changed: <reason> (first record: key <key>)".
void LogFailureOnce(engine::Job& job, const std::string& key, const std::exception& reason);
// The same for other work on a record: "<what>: <reason> (first record: key <key>)" ("err"), once per run
// for each `what` and reason.
void LogFailureOnce(engine::Job& job, const std::string& what, const std::string& key, const std::exception& reason);

// Drops a pending change, so that the next record starts from a clean state; never throws.
void CancelQuietly(db::DataSet& data) noexcept;

}  // namespace harvelo::run
