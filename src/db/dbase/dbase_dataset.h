#pragma once
// A dBase table (.dbf with its .dbt memos and .mdx production index) as a table data set, over our own
// dBase engine (platform/dbase).
//
// The table is <DatabaseName>/<TableName>; ".dbf" is added to a table name without an extension, and a
// file whose name differs only in case is found too. An empty DatabaseName takes the table name as it
// stands (the caller puts the folder there). The table opens shared unless setAccess says otherwise.
//
// Order: setIndexName takes the name of a tag of the production index; a name that is not a tag fails
// (on open, or at once when the table is open) with code NoSuchIndex, so that the caller can fall back to
// setIndexFieldNames, which finds the tag whose key is exactly those fields ("NAME;VORNAME" is the tag
// NAME+VORNAME). Key ranges and findKey work on the current tag; key values are field texts.
//
// Values: character fields read without trailing blanks; a blank field (and an empty memo) is NULL, as the
// engine reports it. Memo fields (M) are text in the table's code page; binary memo fields (B, G, P) and
// loadBlob carry raw bytes. Writing NULL or "" blanks a field. Every failure is a DbaseDataSetError that
// keeps the engine's error code.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "db/dataset/buffered_dataset.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/dbase_table.h"

namespace harvelo::db {

class DbaseDataSetError : public DataSetError {
 public:
  DbaseDataSetError(dbase::ErrorCode code, const std::string& message) : DataSetError(message), code_(code) {}
  dbase::ErrorCode code() const { return code_; }

 private:
  dbase::ErrorCode code_;
};

// The .dbf file a folder and table name stand for (see above).
std::filesystem::path dbaseTableFile(const std::filesystem::path& folder, const std::string& table);

class DbaseDataSet : public BufferedDataSet<TableDataSet> {
 public:
  DbaseDataSet();
  ~DbaseDataSet() override;

  // Folder of the table; closes the table.
  void setDatabaseName(std::string folder);
  const std::string& databaseName() const { return folder_; }
  // Table file name, usually with ".dbf"; closes the table.
  void setTableName(std::string table);
  const std::string& tableName() const { return table_; }
  // Shared (default), exclusive or read-only; closes the table.
  void setAccess(dbase::Access access);
  dbase::Access access() const { return access_; }
  std::filesystem::path tablePath() const { return dbaseTableFile(folder_, table_); }
  // Whether the opens that follow take the production index (the default). Without it the table is read in
  // physical order only; an open table stays as it is.
  void setIndexFileInUse(bool inUse) { indexFileInUse_ = inUse; }
  // Told with the table's path of every repair the engine makes of a change that broke off (a writer killed
  // in the middle of it): at the open and later while the table is open (DbaseTable::setRepairListener).
  using RepairListener = std::function<void(const std::filesystem::path& table, const dbase::OpenRepair& repair)>;
  void setRepairListener(RepairListener listener) { repairListener_ = std::move(listener); }

  void setIndexName(const std::string& name) override;
  std::string indexName() const override;
  void setIndexFieldNames(const std::string& fieldList) override;
  std::string indexFieldNames() const override { return indexFieldNames_; }
  std::vector<std::string> indexFields() const override;

  std::int64_t recordCount() const override;
  bool eof() const override;

  void setRange(const std::vector<std::string>& start, const std::vector<std::string>& end) override;
  using TableDataSet::setRange;
  void clearRange() override;
  bool findKey(const std::vector<std::string>& key) override;
  // Empties the table (the engine needs it exclusively: a shared table is reopened exclusively for the
  // purpose; when someone else has it open, every record is deleted one by one instead).
  void emptyTable() override;

  // Reading a table that other programs change while it is read (shared access). The table's header is
  // read when it opens; records other writers append later lie past the count it read then and are not
  // met until the header is read again.
  //
  // Reads the header again, taking the engine's shared read view (no writer is in the middle of a change
  // while it reads: an append has written its record and its count, or neither), forgets the cached index
  // blocks, and returns the number of records the header now counts, deleted ones included. The cursor stays
  // on its record while the record exists. (The engine's refresh, without refresh()'s move to the first
  // record.)
  std::uint32_t readRecordCountAgain();
  // The number of records the header counted when it was last read, deleted ones included.
  std::uint32_t physicalRecordCount() const;
  // Physical order only: goes to the first record that is not deleted from physical record `recno` (1-based)
  // on; eof when there is none.
  void firstFrom(std::uint32_t recno);
  // The tag the table is ordered by ("" in physical order), also when the order was given as a field list.
  std::string orderTag() const;
  // Whether the tag `tag` holds the current record: its FOR condition admits it and, in a UNIQUE tag, the
  // tag indexes this record and not another one of the same key (dbase::DbaseTable::tagHoldsCurrent).
  bool tagHoldsCurrent(const std::string& tag);

  // The width of a field of the open table in characters (names compare without regard to case); nothing
  // when the table has no such field. Texts longer than their field are cut when written.
  std::optional<int> fieldWidth(const std::string& field) const;

 protected:
  void openStorage() override;
  void closeStorage() override;
  FieldValue storedValue(std::size_t field) const override;
  void moveFirst() override;
  void moveNext() override;
  void rereadStorage() override;
  void writeChange(const PendingChange& change) override;
  void removeCurrent() override;
  std::string describe() const override { return "dBase table " + table_; }

 private:
  std::string folder_;
  std::string table_;
  dbase::Access access_ = dbase::Access::Shared;
  bool indexFileInUse_ = true;
  RepairListener repairListener_;
  std::string indexName_;        // as set (tag name)
  std::string indexFieldNames_;  // as set (field list)
  std::unique_ptr<dbase::DbaseTable> engine_;
  // The current key range, kept to set it again when emptyTable reopens the table.
  std::optional<std::pair<std::vector<std::string>, std::vector<std::string>>> range_;

  void openEngine(dbase::Access access);
  void applyOrder();
  void deleteEveryRecord();
  void reopenShared();  // in the access set, after emptyTable's exclusive open
};

}  // namespace harvelo::db
