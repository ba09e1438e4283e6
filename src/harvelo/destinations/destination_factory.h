#pragma once
// The one place that knows the destination kinds: the destination object of a job, made from the kind
// start-up or the reload read from the job file (JobState::FDestinationKind). Everything else asks the
// object (destinations/base/destination.h).
#include <memory>

#include "harvelo/destinations/base/destination.h"
#include "harvelo/engine/job_kinds.h"

namespace harvelo::engine {
struct JobState;
}

namespace harvelo::destinations {

// The destination class of a kind.
std::unique_ptr<Destination> MakeDestination(engine::TDestinationKind kind);

// Makes the job's destination object (Job::Data.Destination) anew from FDestinationKind: the reload calls
// it after it read the kind again.
Destination& PickDestination(engine::JobState& job);

// The job's destination object; made by PickDestination when there is none yet (the first opening).
Destination& DestinationOf(engine::JobState& job);

}  // namespace harvelo::destinations
