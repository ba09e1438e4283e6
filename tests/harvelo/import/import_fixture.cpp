#include "import_fixture.h"

#include <fstream>
#include <regex>

#include "common/ini/job_file_keys.h"
#include "db/dbase/dbase_dataset.h"
#include "harvelo/import/import_phase.h"
#include "platform/dbase/table_operations.h"

namespace harvelo::test {

std::vector<dbase::FieldDef> StagingFields() {
  std::vector<dbase::FieldDef> fields;
  for (std::string_view name : jobfile::keys::kImportColumnKeys) fields.push_back({std::string(name), 'C', 60, 0});
  for (const char* name : {"BUERO_NR", "MOBIL_NR", "ALTERN_NR", "PRIVAT_NR"}) fields.push_back({name, 'C', 40, 0});
  return fields;
}

std::vector<dbase::IndexDef> StagingIndexes() {
  dbase::IndexDef name{"NAME", "NAME", "", false, false};
  dbase::IndexDef both{"NAMEVOR", "UPPER(NAME)+LEFT(VORNAME,10)", "NAME <> \" \"", false, true};
  return {name, both};
}

void CreateStagingTable(const std::filesystem::path& dbf, const std::vector<dbase::IndexDef>& indexes) {
  dbase::createTable(dbf, StagingFields(), indexes);
}

std::vector<Row> ReadRows(const std::filesystem::path& dbf, const std::vector<std::string>& fields) {
  dbase::DbaseTable table;
  table.open(dbf, dbase::Access::ReadOnly);
  std::vector<Row> rows;
  for (table.first(); !table.eof(); table.next()) {
    Row row;
    for (const std::string& field : fields) row[field] = table.text(field);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> ReadColumn(const std::filesystem::path& dbf, const std::string& field) {
  std::vector<std::string> values;
  for (Row& row : ReadRows(dbf, {field})) values.push_back(row[field]);
  return values;
}

std::vector<dbase::IndexDef> IndexesOf(const std::filesystem::path& dbf) {
  dbase::DbaseTable table;
  table.open(dbf, dbase::Access::ReadOnly);
  return table.indexDefs();
}

void PutOldRecord(const std::filesystem::path& dbf) {
  dbase::DbaseTable table;
  table.open(dbf, dbase::Access::Shared);
  table.append();
  table.setText("NAME", "Old");
  table.post();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

ImportJob::ImportJob(const std::string& sections, std::vector<std::string> parameters, const std::string& quelleKeys)
    : staging_(data_ / "STAGING.DBF"), runs_(std::make_shared<int>(0)) {
  CreateStagingTable(staging_, StagingIndexes());
  engine::JobPhases phases;
  phases.import = import::ImportPhase({std::chrono::milliseconds(0), {}});
  phases.run = [runs = runs_](engine::Job&) { ++*runs; };
  const std::string text =
      "[Quelle]\nDataBaseName=" + data_.path().string() + "\nTableName=staging.dbf\n" + quelleKeys + sections;
  started_ = std::make_unique<StartedJob>(text, WithParameters(std::move(parameters), std::move(phases)));
  auto table = std::make_unique<db::DbaseDataSet>();
  table->setDatabaseName(data_.path().string());
  table->setTableName("staging.dbf");
  table->open();
  job().Data.Table1 = std::move(table);
  ui().SetEnabled(engine::Control::BitBtn2, true);  // as after an opening of source and destination
}

std::vector<std::string> ImportJob::memo() const {
  static const std::regex stamp(R"(^[0-9][0-9./\-]* [0-9][0-9:]*( [AP]M)? )");
  std::vector<std::string> lines;
  for (const std::string& line : started_->ui().memo) lines.push_back(std::regex_replace(line, stamp, ""));
  return lines;
}

void ImportJob::Import() { job().Button1Click(); }

}  // namespace harvelo::test
