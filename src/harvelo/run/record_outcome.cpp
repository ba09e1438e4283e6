#include "harvelo/run/record_outcome.h"

#include "harvelo/engine/job.h"

namespace harvelo::run {

void CountFailedRecord(engine::Job& job) {
  ++job.FErrorCount;
  job.FHadErrors = true;
}

void CancelQuietly(db::DataSet& data) noexcept {
  try {
    if (data.state() == db::DataSetState::Edit || data.state() == db::DataSetState::Insert) data.cancel();
  } catch (...) {
    // Nothing more can be done about a change that cannot even be dropped.
  }
}

}  // namespace harvelo::run
