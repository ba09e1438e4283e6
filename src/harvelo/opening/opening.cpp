#include "harvelo/opening/opening.h"

#include "common/ini/job_file_keys.h"
#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"
#include "harvelo/opening/destination_checks.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::opening {

void Opening(engine::Job& job, const SourceOpeners& openers) {
  SetStart(job, false);
  DisconnectConnections(job);
  job.FSourceNotes = jobfile::read(*job.FJobIni, jobfile::keys::Defaults::notes);
  destinations::DestinationOf(job);  // before the source's events ask the destination
  if (RefuseDestinationSettings(job)) return;
  OpenSource(job, openers, kLdapNotOpened);
  OpenDestination(job);
  job.Ui().DataSetsChanged();
}

std::function<void(engine::Job&)> OpeningPhase(SourceOpeners openers) {
  return [openers = std::move(openers)](engine::Job& job) { Opening(job, openers); };
}

}  // namespace harvelo::opening
