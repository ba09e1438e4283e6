#pragma once
// A TurboDB destination: the table [Ziel] TableName in the folder [Ziel] DataBaseName (Table4), what all file
// tables share (file_table_destination.h) and these of its own:
//   - Records: every lookup and every posted append let go of the key range first; a Notes record writes
//     where it came from into the info columns.
//   - Delete phase: the table lets go of its range and is read again after the delete walk.
#include "harvelo/destinations/base/file_table_destination.h"

namespace harvelo::destinations {

class TurboDbDestination : public FileTableDestination {
 public:
  void Open(engine::Job& job) override;
  bool Usable(const opening::OpenStates& states) const override;
  bool UsableAfterSourceOpened(const opening::OpenStates& states) const override;
  void RefreshView(engine::Job& job) override;
  std::unique_ptr<RecordDestination> Records(engine::Job& job) override;

 protected:
  db::TableDataSet* Table(const engine::Job& job) const override;
  const engine::TableComponent& Settings(const engine::Job& job) const override;
  const char* TableComponentName() const override { return "Table4"; }
  std::optional<std::filesystem::path> LockFile(const db::TableDataSet& table) const override;
  void AfterDeleteWalk(db::TableDataSet& table) override;
};

}  // namespace harvelo::destinations
