// Opening of the destination, as its kind opens it.
#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"
#include "harvelo/opening/dataset_events.h"
#include "harvelo/opening/destination_checks.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/opening.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::opening {

void OpenDestination(engine::Job& job) {
  destinations::DestinationOf(job).Open(job);
  if (DestinationUsable(job)) RefuseDestinationWithProblems(job);
}

void OpenTable2(engine::Job& job) {
  destinations::DestinationOf(job);  // its events ask the destination
  db::DbaseDataSet& table = PrepareTable2(job);
  if (table.isOpen()) return;
  table.open();
  Table2AfterOpen(job);
}

}  // namespace harvelo::opening
