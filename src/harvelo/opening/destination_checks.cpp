#include "harvelo/opening/destination_checks.h"

#include <optional>

#include "common/ini/job_file_keys.h"
#include "common/text/utf8.h"
#include "db/dataset/field_list.h"
#include "db/dataset/sql_identifiers.h"
#include "db/dbase/dbase_dataset.h"
#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"
#include "harvelo/engine/job_kinds.h"
#include "harvelo/opening/dataset_events.h"
#include "harvelo/opening/destination_view.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::opening {

namespace keys = jobfile::keys;
using engine::TDestinationKind;
using jobfile::read;

namespace {

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

void CheckIndexBeginsWithKey(engine::Job& job, const db::TableDataSet& table, std::vector<std::string>& problems) {
  const std::string key = read(*job.FJobIni, keys::Ziel::Schluessel);
  if (key.empty()) return;  // without a key field every append fails and ends the run
  const std::vector<std::string> fields = table.indexFields();
  if (!fields.empty() && db::equalsIgnoringCase(fields.front(), key)) return;
  problems.push_back("[Ziel] IndexName " + Quoted(read(*job.FJobIni, keys::Ziel::indexName)) +
                     " does not begin with the key field [Ziel] Schluessel " + Quoted(key) +
                     ": the run finds records by that index and would append every record again and delete "
                     "the old ones");
}

// A dBase field that must hold `value` in full.
void CheckWidth(const db::DbaseDataSet& table, const char* key, const std::string& field, const std::string& value,
                const std::string& what, std::vector<std::string>& problems) {
  if (field.empty()) return;
  const std::optional<int> width = table.fieldWidth(field);
  if (!width) return;  // a missing field fails where it is written
  const std::size_t needed = text::characterCount(value);
  if (needed <= static_cast<std::size_t>(*width)) return;
  problems.push_back(std::string(key) + " " + Quoted(field) + " holds " + std::to_string(*width) +
                     " characters, but " + what + " needs " + std::to_string(needed));
}

void CheckDbaseWidths(engine::Job& job, const db::DbaseDataSet& table, bool deleteOption,
                      std::vector<std::string>& problems) {
  if (deleteOption) {
    CheckWidth(table, "[Ziel] Merkerfeld", read(*job.FJobIni, keys::Ziel::Merkerfeld), engine::kMarkerValue,
               std::string("the marker ") + Quoted(engine::kMarkerValue), problems);
  }
  CheckWidth(table, "[Ziel] Quellenfeld", read(*job.FJobIni, keys::Ziel::Quellenfeld), job.FSourceName,
             "the source name " + Quoted(job.FSourceName), problems);
}

}  // namespace

std::vector<std::string> DestinationProblems(engine::Job& job, bool deleteOption) {
  std::vector<std::string> problems;
  if (!job.FSourceNotes && engine::HasDirectoryOrGroupwareSource(job)) return problems;
  engine::OpenComponents& data = job.Data;
  if (destinations::Destination* destination = destinations::DestinationOf(job)) {
    destination->CheckFitsTheRun(job, deleteOption, problems);
    return problems;
  }
  switch (job.FDestinationKind) {
    case TDestinationKind::dkDbase:
      if (data.Table2 && data.Table2->isOpen()) {
        CheckIndexBeginsWithKey(job, *data.Table2, problems);
        if (const auto* dbase = dynamic_cast<const db::DbaseDataSet*>(data.Table2.get())) {
          CheckDbaseWidths(job, *dbase, deleteOption, problems);
        }
      }
      break;
    case TDestinationKind::dkTurboDb:
    case TDestinationKind::dkPostgres:
    case TDestinationKind::dkOdbc: break;
  }
  return problems;
}

bool RefuseDestinationWithProblems(engine::Job& job) {
  std::vector<std::string> problems;
  try {
    problems = DestinationProblems(job, job.Ui().IsChecked(engine::Control::CheckBox1));
  } catch (const std::exception& e) {
    problems.push_back(std::string("The destination cannot be checked: ") + e.what());
  }
  if (problems.empty()) return true;
  for (const std::string& problem : problems) job.ShowOrLog(problem);
  engine::OpenComponents& data = job.Data;
  if (destinations::Destination* destination = destinations::DestinationOf(job)) {
    destination->CloseRefused(job);
    return false;
  }
  switch (job.FDestinationKind) {
    case TDestinationKind::dkTurboDb:
    case TDestinationKind::dkDbase:
      if (data.Table2) data.Table2->close();
      if (data.Table4) data.Table4->close();
      Table2AfterClose(job);
      break;
    case TDestinationKind::dkPostgres:
    case TDestinationKind::dkOdbc: break;
  }
  return false;
}

}  // namespace harvelo::opening
