#pragma once
// A job whose source is a dBase staging table in a folder of its own, with the import wired as its import
// phase and a recorded stand-in for the job run.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "job_fixture.h"
#include "platform/dbase/dbase_table.h"
#include "temp_dir.h"

namespace harvelo::test {

// The fields the import writes (30 mapped fields and the 4 KPX fields), all character fields.
std::vector<dbase::FieldDef> StagingFields();
// A tag on NAME and an expression tag UPPER(NAME)+LEFT(VORNAME,10) with a FOR condition.
std::vector<dbase::IndexDef> StagingIndexes();

void CreateStagingTable(const std::filesystem::path& dbf, const std::vector<dbase::IndexDef>& indexes);

using Row = std::map<std::string, std::string>;
// Every record of the table in physical order with the values of `fields`.
std::vector<Row> ReadRows(const std::filesystem::path& dbf, const std::vector<std::string>& fields);
std::vector<std::string> ReadColumn(const std::filesystem::path& dbf, const std::string& field);
std::vector<dbase::IndexDef> IndexesOf(const std::filesystem::path& dbf);

// Appends a record with NAME "Old": what stands in the staging table before an import.
void PutOldRecord(const std::filesystem::path& dbf);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);

class ImportJob {
 public:
  // `sections`: the [CSV] or [Excel] part of the job file (and anything else); the [Quelle] section naming
  // the staging table is added, with `quelleKeys` in it. `parameters` go on the command line after /INI:.
  explicit ImportJob(const std::string& sections, std::vector<std::string> parameters = {},
                     const std::string& quelleKeys = "");

  engine::Job& job() { return started_->job(); }
  ScriptedUi& ui() { return started_->ui(); }
  const std::filesystem::path& folder() const { return data_.path(); }
  const std::filesystem::path& staging() const { return staging_; }
  const std::filesystem::path& jobFile() const { return started_->jobFile(); }
  std::string log() const { return started_->maskedLog(); }
  // The memo lines (log view) without their time stamps.
  std::vector<std::string> memo() const;
  int runs() const { return *runs_; }

  // Clicks the import button.
  void Import();

 private:
  TempDir data_;
  std::filesystem::path staging_;
  std::shared_ptr<int> runs_;
  std::unique_ptr<StartedJob> started_;
};

}  // namespace harvelo::test
