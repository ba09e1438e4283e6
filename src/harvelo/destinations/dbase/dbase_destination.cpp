/*
 * Implements the dBase kind of file-table destination on Table2. Open prepares Table2, opens it in
 * [Ziel] IndexName and reports a failure with the table's path. Records wraps Table2 in
 * FileTableRecords with the width of the key field, so a key that the field would cut is refused.
 * CheckTable adds width checks for the marker and source-name fields, and the run lock is taken on
 * the table's own file.
 */
#include "harvelo/destinations/dbase/dbase_destination.h"

#include "common/ini/job_file_keys.h"
#include "common/text/utf8.h"
#include "db/dbase/dbase_dataset.h"
#include "harvelo/destinations/base/required_component.h"
#include "harvelo/engine/job.h"
#include "harvelo/opening/dataset_events.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::destinations {

namespace keys = jobfile::keys;
using jobfile::read;

namespace {

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

// A field that must hold `value` in full.
void CheckWidth(const db::DbaseDataSet& table, const char* key, const std::string& field, const std::string& value,
                const std::string& what, std::vector<std::string>& problems) {
  // With no field configured there is nothing to hold the value, so no problem is added.
  if (field.empty()) return;
  const std::optional<int> width = table.fieldWidth(field);
  if (!width) return;  // a missing field fails where it is written
  const std::size_t needed = text::characterCount(value);
  // With a width of 8 and a value of 13 characters, the problem reads "... holds 8 characters, but
  // ... needs 13".
  if (needed <= static_cast<std::size_t>(*width)) return;
  problems.push_back(std::string(key) + " " + Quoted(field) + " holds " + std::to_string(*width) + " characters, but " +
                     what + " needs " + std::to_string(needed));
}

// The width of the key field ([Ziel] Schluessel), when the table has one.
std::optional<int> KeyWidth(const engine::Job& job, db::TableDataSet& table) {
  // A table of another class gives no width, so its FileTableRecords accepts every key.
  const auto* dbase = dynamic_cast<const db::DbaseDataSet*>(&table);
  if (dbase == nullptr || job.FDestKeyField.empty()) return std::nullopt;
  return dbase->fieldWidth(job.FDestKeyField);
}

}  // namespace

void DbaseDestination::Open(engine::Job& job) {
  db::DbaseDataSet& table = opening::PrepareTable2(job);
  // A table that is already open is kept: it is not reopened and the after-open step does not run
  // again.
  if (table.isOpen()) return;
  try {
    opening::OpenWithFieldListFallback(table, read(*job.FJobIni, keys::Ziel::indexName));
  } catch (const std::exception& e) {
    // The after-open step is skipped after a failure, and the table stays closed.
    job.ShowOrLogError(std::string(e.what()) + "\r" + "Can not open destination " + job.Table2.Path());
    return;
  }
  opening::Table2AfterOpen(job);
}

// An open Table4 also counts as a usable destination here.
bool DbaseDestination::Usable(const opening::OpenStates& states) const { return states.Table2 || states.Table4; }

void DbaseDestination::RefreshView(engine::Job& job) {
  if (db::TableDataSet* table = job.Data.Table2.get()) {
    // The table is read anew and set on its first record, so the view shows the run's changes from
    // the top.
    table->refresh();
    table->first();
  }
}

std::unique_ptr<RecordDestination> DbaseDestination::Records(engine::Job& job) {
  // Throws "The destination Table2 is not open" when the opening has not made the table.
  db::TableDataSet& table = Required(job.Data.Table2, "Table2");
  return std::make_unique<FileTableRecords>(table, KeyWidth(job, table));
}

db::TableDataSet* DbaseDestination::Table(const engine::Job& job) const { return job.Data.Table2.get(); }

const engine::TableComponent& DbaseDestination::Settings(const engine::Job& job) const { return job.Table2; }

std::optional<std::filesystem::path> DbaseDestination::LockFile(const db::TableDataSet& table) const {
  const auto* dbase = dynamic_cast<const db::DbaseDataSet*>(&table);
  if (dbase == nullptr) return std::nullopt;
  return dbase->tablePath();
}

void DbaseDestination::CheckTable(engine::Job& job, db::TableDataSet& table, bool deleteOption,
                                  std::vector<std::string>& problems) {
  const auto* dbase = dynamic_cast<const db::DbaseDataSet*>(&table);
  if (dbase == nullptr) return;
  // The marker width is checked only with the delete option on, since only the delete phase writes
  // the marker.
  if (deleteOption) {
    CheckWidth(*dbase, "[Ziel] Merkerfeld", read(*job.FJobIni, keys::Ziel::Merkerfeld), engine::kMarkerValue,
               std::string("the marker ") + Quoted(engine::kMarkerValue), problems);
  }
  // The source name is checked at every run, whether or not the delete option is on.
  CheckWidth(*dbase, "[Ziel] Quellenfeld", read(*job.FJobIni, keys::Ziel::Quellenfeld), job.FSourceName,
             "the source name " + Quoted(job.FSourceName), problems);
}

}  // namespace harvelo::destinations
