// Opening of the destination, by its kind.
#include "common/ini/job_file_keys.h"
#include "harvelo/opening/dataset_events.h"
#include "harvelo/opening/destination_checks.h"
#include "harvelo/opening/destination_view.h"
#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"
#include "harvelo/engine/job_file_reader.h"
#include "harvelo/engine/job_kinds.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/opening.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::opening {

namespace keys = jobfile::keys;
using engine::Control;
using engine::TDestinationKind;
using jobfile::read;

namespace {

void OpenDbaseDestination(engine::Job& job) {
  db::DbaseDataSet& table = PrepareTable2(job);
  if (table.isOpen()) return;
  try {
    OpenWithFieldListFallback(table, read(*job.FJobIni, keys::Ziel::indexName));
  } catch (const std::exception& e) {
    job.ShowOrLog(std::string(e.what()) + " Can not open destination " + job.Table2.Path());
    return;
  }
  Table2AfterOpen(job);
}

}  // namespace

void OpenDestination(engine::Job& job) {
  if (destinations::Destination* destination = destinations::DestinationOf(job)) {
    destination->Open(job);
  } else switch (job.FDestinationKind) {
    case TDestinationKind::dkTurboDb: break;
    case TDestinationKind::dkDbase: OpenDbaseDestination(job); break;
    case TDestinationKind::dkPostgres: break;
    case TDestinationKind::dkOdbc: break;
  }
  if (DestinationUsable(job)) RefuseDestinationWithProblems(job);
}

void OpenTable2(engine::Job& job) {
  destinations::DestinationOf(job);
  db::DbaseDataSet& table = PrepareTable2(job);
  if (table.isOpen()) return;
  table.open();
  Table2AfterOpen(job);
}

}  // namespace harvelo::opening
