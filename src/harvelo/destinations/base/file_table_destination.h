#pragma once
// What the file-table destinations (TurboDB, Table4; dBase, Table2) share: a table file walked record by
// record.
//   - Opening: the table in the index [Ziel] IndexName; its opening and closing events set Start and Label2
//     "Destination <records> rec --> <folder>\<table>".
//   - Checks: the index the table is opened in begins with the key field ([Ziel] Schluessel); the loop
//     finds a record by a key range on that index, and any other index lets it append every record again
//     each run and delete the old ones.
//   - Run lock: one byte of the table's file (FileByteLock), taken in the very file the run changes.
//   - Records: a key range on the table's index (FileTableRecords); the KPX numbers come from the KPX check
//     pass over the whole table after the run.
//   - Delete phase: a walk over every record with its optional question, then a walk that empties the
//     markers (file_table_sweep.cpp).
#include <filesystem>
#include <optional>

#include "harvelo/destinations/base/destination.h"

namespace harvelo::engine {
struct TableComponent;
}

namespace harvelo::destinations {

class FileTableDestination : public Destination {
 public:
  void TableOpened(engine::Job& job) override;
  void TableClosed(engine::Job& job) override;
  void CheckFitsTheRun(engine::Job& job, bool deleteOption, std::vector<std::string>& problems) override;
  void CloseRefused(engine::Job& job) override;
  std::string Caption(const engine::Job& job) const override;

  std::unique_ptr<RunLock> Lock(engine::Job& job) override;
  void AfterRecordLoop(engine::Job& job) override;

  deletephase::SweepFailures Sweep(engine::Job& job) override;
  deletephase::TaskCount ResetMarkers(engine::Job& job) override;
  bool HasKpxPass() const override { return true; }
  db::TableDataSet* KpxTable(engine::Job& job) override { return Table(job); }

 protected:
  // The destination's table component (null before the opening made it) and its settings.
  virtual db::TableDataSet* Table(const engine::Job& job) const = 0;
  virtual const engine::TableComponent& Settings(const engine::Job& job) const = 0;
  virtual const char* TableComponentName() const = 0;
  // The file the run lock is taken on; none when the table is not of the kind's class.
  virtual std::optional<std::filesystem::path> LockFile(const db::TableDataSet& table) const = 0;
  // Checks of the open table beyond the index.
  virtual void CheckTable(engine::Job& job, db::TableDataSet& table, bool deleteOption,
                          std::vector<std::string>& problems) {
    (void)job;
    (void)table;
    (void)deleteOption;
    (void)problems;
  }
  // After the delete walk, before the markers are emptied.
  virtual void AfterDeleteWalk(db::TableDataSet& table) { (void)table; }
};

// The records of a file table: a key range on its current index.
class FileTableRecords : public RecordDestination {
 public:
  explicit FileTableRecords(db::TableDataSet& table, std::optional<int> keyWidth = std::nullopt)
      : table_(table), keyWidth_(keyWidth) {}
  db::DataSet& Data() override;
  bool KeyFits(const std::string& key) const override;
  int Lookup(std::string& key) override;
  void BeforeAppend() override;
  void AfterAppend() override;
  void AfterReview() override;
  bool WritesKpxNumbers() const override { return false; }

 protected:
  db::TableDataSet& table_;

 private:
  std::optional<int> keyWidth_;  // characters of the key field, when the table cuts longer values
};

}  // namespace harvelo::destinations
