#include "harvelo/run/record_outcome.h"

#include "harvelo/engine/job.h"

namespace harvelo::run {

void CountFailedRecord(engine::Job& job) {
  ++job.FErrorCount;
  job.FHadErrors = true;
}

void LogFailureOnce(engine::Job& job, const std::string& key, const std::exception& reason) {
  LogFailureOnce(job, "A record could not be changed", key, reason);
}

void LogFailureOnce(engine::Job& job, const std::string& what, const std::string& key, const std::exception& reason) {
  const std::string text = what + ": " + reason.what();
  // Later records that fail for the same reason are counted only: the line names the first of them.
  if (job.FLoggedFailures.insert(text).second) job.LogLine(text + " (first record: key " + key + ")", "err");
}

void CountFailedRecord(engine::Job& job, const std::string& key, const std::exception& reason) {
  CountFailedRecord(job);
  LogFailureOnce(job, key, reason);
}

void CancelQuietly(db::DataSet& data) noexcept {
  try {
    if (data.state() == db::DataSetState::Edit || data.state() == db::DataSetState::Insert) data.cancel();
  } catch (...) {
    // Nothing more can be done about a change that cannot even be dropped.
  }
}

}  // namespace harvelo::run
