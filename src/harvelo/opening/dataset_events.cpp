#include "harvelo/opening/dataset_events.h"

#include <string>

#include "common/ini/job_file_keys.h"
#include "db/dataset/dataset.h"
#include "db/odbc/odbc_query.h"
#include "harvelo/destinations/base/destination.h"
#include "harvelo/engine/job.h"
#include "harvelo/opening/destination_view.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::opening {

using engine::Control;

namespace {

// Start after a source opened: the destination's data sets as its kind counts them then; before the first
// opening there is no destination, and Start stays off.
bool StartAfterSourceOpened(const engine::JobState& job) {
  const destinations::Destination* destination = job.Data.Destination.get();
  const OpenStates s = OpenStatesOf(job);
  return destination != nullptr && SourceUsable(s) && destination->UsableAfterSourceOpened(s);
}

std::string SourceTableCaption(const engine::Job& job) {
  const db::TableDataSet* table = job.Data.Table1.get();
  const std::string count = table != nullptr && table->isOpen() ? std::to_string(table->recordCount()) : "0";
  return "Source " + count + " rec --> " + job.Table1.Path();
}

}  // namespace

void Table1AfterOpen(engine::Job& job) {
  SetStart(job, StartAfterSourceOpened(job));
  job.Ui().SetText(Control::Label1, SourceTableCaption(job));
  job.Ui().DataSetsChanged();
}

void Table1AfterClose(engine::Job& job) {
  if (!job.FSourceNotes) SetStart(job, false);
  job.Ui().SetText(Control::Label1, "Source");
  job.Ui().DataSetsChanged();
}

void Query1AfterOpen(engine::Job& job) {
  SetStart(job, StartAfterSourceOpened(job));
  const std::string count = job.Data.Query1 ? std::to_string(job.Data.Query1->recordCount()) : "0";
  const std::string sqlFile = jobfile::sourceQueryFile(*job.FJobIni, job.ProgramFolder()).string();
  job.Ui().SetText(Control::Label1, "Source " + count + " rec --> " + job.Hdbc1.DataSource + " " + sqlFile);
  job.Ui().DataSetsChanged();
}

void Table2AfterOpen(engine::Job& job) {
  if (destinations::Destination* destination = job.Data.Destination.get()) destination->TableOpened(job);
  job.Ui().DataSetsChanged();
}

void Table2AfterClose(engine::Job& job) {
  if (destinations::Destination* destination = job.Data.Destination.get()) destination->TableClosed(job);
  job.Ui().DataSetsChanged();
}

}  // namespace harvelo::opening
