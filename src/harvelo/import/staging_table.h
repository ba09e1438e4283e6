#pragma once
// The staging table of the Excel and CSV import: the job's dBase source table, emptied and refilled by each
// import. Its indexes are dropped while the records are written and created again afterwards, so that the
// records go in without index upkeep.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbase/dbase_table.h"

namespace harvelo::import {

class StagingTable {
 public:
  explicit StagingTable(std::filesystem::path dbf);
  const std::filesystem::path& path() const { return path_; }

  // The index definitions of the table (name, key expression, FOR condition, options), in their order.
  std::vector<dbase::IndexDef> ReadIndexDefinitions();

  // Opens the table exclusively, empties it and deletes each of these indexes that it has (calling `pump`
  // after each); the table stays open, in physical order, ready for Append().
  void EmptyAndDropIndexes(const std::vector<dbase::IndexDef>& indexes, const std::function<void()>& pump);

  // A new record: Append(), SetText() per field, then Post() or Cancel().
  void Append();
  void SetText(const std::string& field, const std::string& value);
  void Post();
  void Cancel();
  std::uint32_t RecordCount();

  void Close();

  // Opens the table exclusively (when it is not open) and creates each of the indexes that it lacks, in
  // order, calling `pump` after each.
  void RecreateIndexes(const std::vector<dbase::IndexDef>& indexes, const std::function<void()>& pump);
  // Makes the index of that tag name the active one ("" for physical order); fails when there is none.
  void SetActiveIndex(const std::string& tag);

 private:
  void OpenExclusive();

  std::filesystem::path path_;
  dbase::DbaseTable table_;
};

}  // namespace harvelo::import
