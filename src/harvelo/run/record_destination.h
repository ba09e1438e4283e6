#pragma once
// The destination records of the record loops (destinations/base/record_destination.h), made by the job's
// destination kind.
#include <memory>

#include "harvelo/destinations/base/record_destination.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::run {

using destinations::RecordDestination;

struct RunValues;

// The destination of the job's kind for one lookup at a time. Throws when its data set is not open.
std::unique_ptr<RecordDestination> MakeRecordDestination(engine::Job& job);

// The same for a whole record loop (a PostgreSQL destination then holds its table in memory).
std::unique_ptr<RecordDestination> MakeLoopDestination(engine::Job& job, RunValues& values, bool deleteOption);

}  // namespace harvelo::run
