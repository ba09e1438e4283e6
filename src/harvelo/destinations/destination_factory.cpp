/*
 * Turns a job's destination kind into its destination object and keeps that object on the job,
 * made anew on request or only when the job has none yet.
 */
#include "harvelo/destinations/destination_factory.h"

#include "harvelo/destinations/dbase/dbase_destination.h"
#include "harvelo/destinations/odbc/odbc_destination.h"
#include "harvelo/destinations/postgres/postgres_destination.h"
#include "harvelo/destinations/turbodb/turbodb_destination.h"
#include "harvelo/engine/job_state.h"

namespace harvelo::destinations {

std::unique_ptr<Destination> MakeDestination(engine::TDestinationKind kind) {
  switch (kind) {
    case engine::TDestinationKind::dkTurboDb: return std::make_unique<TurboDbDestination>();
    case engine::TDestinationKind::dkPostgres: return std::make_unique<PostgresDestination>();
    case engine::TDestinationKind::dkOdbc: return std::make_unique<OdbcDestination>();
    // dBase leaves the switch and takes the return below, so dBase is also what any kind outside
    // these cases gets.
    case engine::TDestinationKind::dkDbase: break;
  }
  return std::make_unique<DbaseDestination>();
}

Destination& PickDestination(engine::JobState& job) {
  // Assigning replaces and destroys any object the job held before.
  job.Data.Destination = MakeDestination(job.FDestinationKind);
  return *job.Data.Destination;
}

Destination& DestinationOf(engine::JobState& job) {
  if (!job.Data.Destination) return PickDestination(job);
  return *job.Data.Destination;
}

}  // namespace harvelo::destinations
