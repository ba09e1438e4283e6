#include "harvelo/delete_phase/delete_phase.h"

#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"
#include "harvelo/engine/job_kinds.h"
#include "harvelo/delete_phase/phase_parts.h"

namespace harvelo::deletephase {

using engine::TDestinationKind;

namespace {

db::TableDataSet& RequireTable(const engine::OwnedComponent<db::TableDataSet>& table, const char* name) {
  if (!table || !table->isOpen()) throw DeletePhaseError(std::string("The destination table (") + name + ") is not open");
  return *table;
}

}  // namespace

void DeletePhase(engine::Job& job) {
  engine::UserInterface& ui = job.Ui();
  ui.SetStatusPanel(1, kDeletingPanel);
  ui.SetStatusPanel(0, "0");
  ui.ProcessPendingMessages();
  ui.SetBusyCursor(true);
  if (destinations::Destination* destination = destinations::DestinationOf(job)) {
    destination->Sweep(job);
  } else switch (job.FDestinationKind) {
    case TDestinationKind::dkDbase:
      SweepTable(job, RequireTable(job.Data.Table2, "Table2"), false);
      break;
    case TDestinationKind::dkTurboDb:
    case TDestinationKind::dkOdbc:
    case TDestinationKind::dkPostgres: break;
  }
  ui.SetBusyCursor(false);
  ui.SetStatusPanel(1, kDeletingFinishedPanel);
}

}  // namespace harvelo::deletephase
