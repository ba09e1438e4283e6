#pragma once
// A dBase destination: the table [Ziel] TableName in the folder [Ziel] DataBaseName (Table2), what all file
// tables share (file_table_destination.h) and these of its own:
//   - Opening: by the index name, or by the field list when that name is one.
//   - Checks: the marker field ([Ziel] Merkerfeld, delete option on) holds the 7 characters of "nicht_l",
//     and the source-name field ([Ziel] Quellenfeld) holds the job's source name; a cut value makes every
//     record look unmarked, or out of the job's scope.
//   - Records: a key longer than the key field is refused (the field would cut it, and the cut key would
//     merge two records into one).
#include "harvelo/destinations/base/file_table_destination.h"

namespace harvelo::destinations {

class DbaseDestination : public FileTableDestination {
 public:
  void Open(engine::Job& job) override;
  bool Usable(const opening::OpenStates& states) const override;
  void RefreshView(engine::Job& job) override;
  std::unique_ptr<RecordDestination> Records(engine::Job& job) override;

 protected:
  db::TableDataSet* Table(const engine::Job& job) const override;
  const engine::TableComponent& Settings(const engine::Job& job) const override;
  const char* TableComponentName() const override { return "Table2"; }
  std::optional<std::filesystem::path> LockFile(const db::TableDataSet& table) const override;
  void CheckTable(engine::Job& job, db::TableDataSet& table, bool deleteOption,
                  std::vector<std::string>& problems) override;
};

}  // namespace harvelo::destinations
