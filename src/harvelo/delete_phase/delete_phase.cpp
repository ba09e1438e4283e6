#include "harvelo/delete_phase/delete_phase.h"

#include "common/ini/job_file_keys.h"
#include "harvelo/engine/job.h"
#include "harvelo/engine/job_kinds.h"
#include "harvelo/delete_phase/phase_parts.h"

namespace harvelo::deletephase {

using engine::TDestinationKind;

std::string DestinationTableName(const engine::Job& job) {
  return jobfile::read(*job.FJobIni, jobfile::keys::Ziel::TableName);
}

namespace {

db::TableDataSet& RequireTable(const std::unique_ptr<db::TableDataSet>& table, const char* name) {
  if (!table || !table->isOpen()) throw DeletePhaseError(std::string("The destination table (") + name + ") is not open");
  return *table;
}

}  // namespace

void DeletePhase(engine::Job& job, const DestinationViewRefresh& refreshView) {
  engine::UserInterface& ui = job.Ui();
  ui.SetStatusPanel(1, kDeletingPanel);
  ui.SetStatusPanel(0, "0");
  ui.ProcessPendingMessages();
  ui.SetBusyCursor(true);
  const DestinationViewRefresh& refresh =
      refreshView ? refreshView : DestinationViewRefresh(&RefreshSqlDestinationView);
  switch (engine::DestinationKindOf(job)) {
    case TDestinationKind::dkTurboDb:
      SweepTable(job, RequireTable(job.Data.Table4, "Table4"), true);
      break;
    case TDestinationKind::dkDbase:
      SweepTable(job, RequireTable(job.Data.Table2, "Table2"), false);
      break;
    case TDestinationKind::dkOdbc:
      SweepOdbc(job, refresh);
      break;
    case TDestinationKind::dkPostgres:
      SweepPostgres(job, refresh);
      break;
  }
  ui.SetBusyCursor(false);
  ui.SetStatusPanel(1, kDeletingFinishedPanel);
}

}  // namespace harvelo::deletephase
