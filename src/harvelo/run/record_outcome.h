#pragma once
// Small helpers of the record loops for records whose change failed.
#include "db/dataset/dataset.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::run {

// Counts a source record whose change could not be written (FErrorCount, FHadErrors).
void CountFailedRecord(engine::Job& job);

// Drops a pending change, so that the next record starts from a clean state; never throws.
void CancelQuietly(db::DataSet& data) noexcept;

}  // namespace harvelo::run
