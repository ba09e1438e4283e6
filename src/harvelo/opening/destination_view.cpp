#include "harvelo/opening/destination_view.h"

#include "harvelo/destinations/base/destination.h"
#include "harvelo/engine/job.h"

namespace harvelo::opening {

void RefreshDestinationView(engine::Job& job) {
  if (destinations::Destination* destination = job.Data.Destination.get()) destination->RefreshView(job);
}

std::string DestinationCaption(const engine::Job& job) {
  const destinations::Destination* destination = job.Data.Destination.get();
  return destination != nullptr ? destination->Caption(job) : "Destination";
}

}  // namespace harvelo::opening
