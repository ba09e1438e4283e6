#pragma once
// The TurboDB stand-in: a phone-book table kept as an SQLite database file of its own,
// <folder>/<table>.tdb, that holds one table of that name and its indexes (see docs/turbodb.md).
//
// The table opens shared (other programs may read and write it at the same time; the file uses SQLite's
// write-ahead log). Records are ordered by the current index (an SQLite index by name, or a field list),
// then by rowid; a key range limits them to the records whose leading index fields lie in it. The cursor
// reads records one at a time by rowid, so tables of millions of records open at once; a walk with next()
// reads the rowids of the current range once.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/dataset/buffered_dataset.h"
#include "db/dataset/key_range.h"
#include "db/turbodb/sqlite_handles.h"

namespace harvelo::turbodb {

// The file of a table: <folder>/<table>.tdb, or an existing file whose name differs only in case.
std::filesystem::path turboTableFile(const std::filesystem::path& folder, const std::string& table);

class TurboTable : public db::BufferedDataSet<db::TableDataSet> {
 public:
  TurboTable() = default;
  ~TurboTable() override;

  // Folder of the table files; closes the table.
  void setDatabaseName(std::string folder);
  const std::string& databaseName() const { return folder_; }
  // Table name (letters, digits, "_"); closes the table.
  void setTableName(std::string table);
  const std::string& tableName() const { return table_; }

  void setIndexName(const std::string& name) override;
  std::string indexName() const override { return indexName_; }
  void setIndexFieldNames(const std::string& fieldList) override;
  std::string indexFieldNames() const override { return indexFieldNames_; }
  std::vector<std::string> indexFields() const override { return indexFields_; }

  // Groups the following writes into transactions of up to `size` writes each, until endWriteBatch():
  // a long run then writes each index page once per group instead of once per record. Other writers of
  // the table wait while a group is open, so end the batch before anything that waits for a person.
  void beginWriteBatch(std::size_t size = 1000);
  void endWriteBatch();
  // Ends the batch without keeping the writes of its open group: a pending change is dropped and the group's
  // transaction rolled back (with a size above the number of writes, every write since beginWriteBatch).
  void cancelWriteBatch();

  std::int64_t recordCount() const override;
  bool eof() const override;

  void setRange(const std::vector<std::string>& start, const std::vector<std::string>& end) override;
  using db::TableDataSet::setRange;
  void clearRange() override;
  bool findKey(const std::vector<std::string>& key) override;
  void emptyTable() override;

 protected:
  void openStorage() override;
  void closeStorage() override;
  db::FieldValue storedValue(std::size_t field) const override;
  void moveFirst() override;
  void moveNext() override;
  void rereadStorage() override;
  void writeChange(const db::PendingChange& change) override;
  void removeCurrent() override;
  std::string describe() const override { return "TurboDB table " + table_; }

 private:
  struct Condition {
    std::string text;                 // " WHERE ..." or ""
    std::vector<std::string> params;  // bound in order
  };

  std::string folder_;
  std::string table_;
  std::string indexName_;
  std::string indexFieldNames_;
  std::vector<std::string> indexFields_;
  db::KeyRange range_;

  std::unique_ptr<SqliteDatabase> db_;
  std::string tableSql_;                 // quoted table name as stored in the file
  std::vector<std::string> columnSql_;   // quoted column names
  std::string columnList_;

  // Cursor: the current record's rowid (none: eof); the rowids of the current range once a walk needs
  // them, with deleted ones marked; the current record's values once read.
  std::optional<std::int64_t> current_;
  bool listLoaded_ = false;
  std::vector<std::int64_t> rowids_;
  std::vector<char> dead_;
  std::size_t live_ = 0;
  std::optional<std::size_t> pos_;
  mutable std::optional<std::vector<db::FieldValue>> currentValues_;

  std::size_t batchSize_ = 0;      // 0: every write is its own transaction
  std::size_t batchWrites_ = 0;    // writes in the open transaction
  bool inTransaction_ = false;

  void resolveIndex();
  Condition rangeCondition() const;
  std::string orderBy() const;
  std::vector<std::string> indexColumnsSql() const;
  std::optional<std::int64_t> firstRowid(const std::string& extraCondition = {},
                                         const std::vector<std::string>& extraParams = {});
  void bindAll(SqliteStatement& s, const std::vector<std::string>& params) const;
  void resetCursor();
  void setCurrent(std::optional<std::int64_t> rowid);
  void ensureList();
  void ensurePosition();
  void advanceFrom(std::size_t index);
  void beforeWrite();
  void afterWrite();
  void commitBatch();
};

}  // namespace harvelo::turbodb
