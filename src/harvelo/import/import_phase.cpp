#include "harvelo/import/import_phase.h"

#include <optional>

#include "common/ini/ini_file.h"
#include "common/ini/job_file_keys.h"
#include "harvelo/import/csv_import.h"
#include "db/dbase/dbase_dataset.h"
#include "harvelo/import/excel_import.h"
#include "platform/dbase/table_files.h"

namespace harvelo::import {

namespace keys = jobfile::keys;
using engine::Control;

namespace {

constexpr const char* kNoRunAfterIncompleteImport = "The import did not complete; the job run is not started";

// Indexes, active index and the job's live staging data set after every import, whatever happened before.
void RestoreStaging(ImportContext& context) {
  engine::Job& job = context.job();
  context.EnableForm(false);
  StagingTable& staging = context.staging();
  staging.Close();
  try {
    if (job.Data.Table1) job.Data.Table1->close();
  } catch (const std::exception&) {
    // Closing drops nothing that matters here.
  }
  std::string activeIndex;
  // How the active index was found; nothing when it was not set.
  std::optional<StagingTable::IndexNaming> activeNaming;
  try {
    context.Status("Creating Indexes...");
    staging.RecreateIndexes(context.rememberedIndexes(), [&] { context.Pump(); });
    if (staging.ForgotLostIndexFile())
      context.Info("The staging table " + job.Table1.Path() + " named the index file " +
                   dbase::familyPath(staging.path(), "mdx").string() + ", which was missing; it no longer names it");
    activeIndex = jobfile::read(*job.FJobIni, keys::Quelle::IndexName);
    // The program's own table: an index it lost (an import killed between dropping and rebuilding the
    // indexes) is built again, or every later run would fail to open its source.
    if (staging.BuildIndexWhenMissing(activeIndex))
      context.Info("The staging table " + job.Table1.Path() + " had no index " + activeIndex + "; it was built again");
    activeNaming = staging.SetActiveIndex(activeIndex);
    context.Status("Getting data ready");
  } catch (const std::exception& e) {
    context.Error(e.what());
  }
  try {
    staging.Close();
    if (job.Data.Table1) {
      job.Data.Table1->close();
      if (activeNaming == StagingTable::IndexNaming::TagName && !activeIndex.empty())
        job.Data.Table1->setIndexName(activeIndex);
      else if (activeNaming == StagingTable::IndexNaming::FieldList)
        job.Data.Table1->setIndexFieldNames(activeIndex);
      job.Data.Table1->open();
    }
  } catch (const std::exception&) {
    // The table stays closed; the run reports a source without records.
  }
  context.EnableForm(true);
}

// Why the staging table does not hold the whole import file after this import; empty when it does.
std::string IncompleteImportReason(const ImportOutcome& outcome, long long failedRecords, bool csv) {
  if (!outcome.isComplete()) return std::string("the last ") + (csv ? "CSV" : "Excel") + " import did not complete";
  if (failedRecords == 0) return {};
  const std::string unit = csv ? (failedRecords == 1 ? " line" : " lines") : (failedRecords == 1 ? " row" : " rows");
  return std::to_string(failedRecords) + unit + " of the " + (csv ? "CSV file" : "Excel sheet") +
         (failedRecords == 1 ? " was" : " were") + " not imported";
}

// What follows the import in unattended and scheduled runs.
void StartRunOrEnd(ImportContext& context, const ImportOutcome& outcome) {
  engine::Job& job = context.job();
  if (!job.FAutomode && !job.FAutoRun) return;
  if (!outcome.isComplete()) {
    context.Error(kNoRunAfterIncompleteImport);
    if (job.FAutoRun) {
      job.RequestEnd(engine::ExitStatus::RunErrors, kNoRunAfterIncompleteImport);
      job.Ui().CloseMainForm();
    }
    return;
  }
  context.Wait();
  if (job.Ui().IsEnabled(Control::BitBtn2)) {
    job.BitBtn2Click();
  } else if (job.FAutoRun) {
    job.RequestEnd(engine::ExitStatus::RunErrors, "Start is disabled after the import; the job run was not started");
    job.Ui().CloseMainForm();
  }
}

}  // namespace

void Button1Click(engine::Job& job, const ImportOptions& options) {
  if (!job.FJobIni) return;
  StagingTable staging(db::dbaseTableFile(job.Table1.DatabaseName, job.Table1.TableName));
  std::vector<dbase::IndexDef> remembered;
  try {
    remembered = staging.ReadIndexDefinitions();
  } catch (const std::exception&) {
    // An unreadable table cannot be emptied either: that step reports it.
  }
  ImportContext context(job, staging, std::move(remembered), options);
  ImportOutcome outcome;
  const bool csv = CsvActive(*job.FJobIni);
  try {
    if (csv) {
      outcome = ImportCsv(context);
    } else if (ExcelActive(*job.FJobIni)) {
      outcome = ImportExcel(context);
    }
  } catch (const std::exception& e) {
    outcome = ImportOutcome::readFailed(e.what());
  }
  RestoreStaging(context);
  if (context.StagingChanged()) job.FImportIncomplete = IncompleteImportReason(outcome, context.FailedRecords(), csv);
  if (outcome.kind == ImportOutcome::Kind::ReadFailed) job.AppException(outcome.error);
  StartRunOrEnd(context, outcome);
}

}  // namespace harvelo::import
