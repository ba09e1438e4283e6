#pragma once
// The staging table of the Excel and CSV import: the job's dBase source table, emptied and refilled by each
// import. Its indexes are dropped while the records are written and created again afterwards, so that the
// records go in without index upkeep. The production index file keeps its own owner, group and permission
// bits through the drop (the engine gives a new index file those of the .dbf).
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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
  // The index the job reads the table in ([Quelle] IndexName: a tag name, or a field list "NAME;VORNAME"),
  // built when the table has neither a tag of that name nor one on those fields (an import killed between
  // dropping and rebuilding the indexes left it without): a tag named after the first field, its key the
  // fields joined ("NAME+VORNAME"). True when it built one; nothing for an empty name.
  bool BuildIndexWhenMissing(const std::string& indexName);
  // How [Quelle] IndexName names the index: by its tag name, or by the fields of its key.
  enum class IndexNaming { TagName, FieldList };
  // Makes the index of that tag name (or on that field list) the active one ("" for physical order) and
  // says which of the two the name was; fails when there is none.
  IndexNaming SetActiveIndex(const std::string& indexName);
  // Whether an open of this object found the table's header naming an index file that was gone (an import
  // killed between deleting the file and writing the header) and wrote that the table has none.
  bool ForgotLostIndexFile() const { return forgotLostIndexFile_; }

 private:
  // Opens the table exclusively. A table whose index file is lost is opened without it and no longer names
  // it (the program's own table: the import builds its indexes).
  void OpenExclusive();
  // Opens the table exclusively without its index when its index file is lost; false (closed) otherwise.
  bool OpenWithLostIndexFile();
  // Makes the index of that tag name, else the one on that field list, the active one; nothing when there
  // is neither.
  std::optional<IndexNaming> FindIndexFor(const std::string& indexName);

  std::filesystem::path path_;
  dbase::DbaseTable table_;
  // Owner, group and permission bits of the production index file before its tags were dropped.
  std::optional<struct stat> indexFileBefore_;
  bool forgotLostIndexFile_ = false;
  void KeepIndexFileOwner();
};

}  // namespace harvelo::import
