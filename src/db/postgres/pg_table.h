#pragma once
// A PostgreSQL table opened by name: its rows in the order of an index (by index name or field list),
// read row by row into packed rows (the whole result is never held besides them),
// optionally limited to a key range; key search, emptying, and changes written back by the primary key.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/dataset/cached_dataset.h"
#include "db/dataset/key_range.h"
#include "db/postgres/pg_connection.h"
#include "db/postgres/pg_write_queue.h"
#include "db/postgres/pg_write_target.h"

namespace harvelo::db {

class PgTable : public CachedDataSet<TableDataSet> {
 public:
  explicit PgTable(PgConnection& connection) : connection_(connection) {}
  ~PgTable() override;

  // Validated table name (optionally schema.table); closes the table.
  void setTableName(std::string name);
  const std::string& tableName() const { return table_; }

  void setIndexName(const std::string& name) override;
  std::string indexName() const override { return indexName_; }
  void setIndexFieldNames(const std::string& fieldList) override;
  std::string indexFieldNames() const override { return indexFieldNames_; }
  std::vector<std::string> indexFields() const override { return indexFields_; }

  // Write-behind: post() and deleteCurrent() hand their statement to a write queue and return at once
  // (PgWriteQueue: units of records with one synchronisation point each, inserts merged), so that a run
  // over many records does not wait for the server once per record. The table shows the values as
  // posted; a record the server refuses is reported to the onFailure that was set when it was posted,
  // when its answer arrives (at the latest at flushWrites() or the next other statement on the
  // connection). An empty onFailure switches it off (the default).
  void setWriteBehind(std::function<void(const PgError&)> onFailure);
  // Waits for the answers of every statement sent ahead.
  void flushWrites() { connection_.flushDeferred(); }

  // Bytes the rows read may take at the most (0: no limit); more throw PgReadLimitExceeded from the
  // opening or reading, and the table holds none of them.
  void setReadLimit(std::size_t bytes) { readLimit_ = bytes; }

  void setRange(const std::vector<std::string>& start, const std::vector<std::string>& end) override;
  using TableDataSet::setRange;
  void clearRange() override;
  bool findKey(const std::vector<std::string>& key) override;
  void emptyTable() override;

 protected:
  void openStorage() override;
  void closeStorage() override;
  std::vector<PackedRow> fetchRows() override;
  PackedRow storeChange(const PendingChange& change, const PackedRow* before) override;
  void storeDeletion(const PackedRow& row) override;
  std::string describe() const override { return "table " + table_; }

 private:
  PgConnection& connection_;
  std::string table_;
  std::string indexName_;
  std::string indexFieldNames_;
  std::vector<std::string> indexFields_;
  KeyRange range_;
  std::size_t readLimit_ = 0;
  PgWriteTarget target_;
  std::function<void(const PgError&)> onWriteFailure_;
  std::unique_ptr<PgWriteQueue> queue_;  // while write-behind is on

  // Key search: rows by the joined values of their first `keyWidth_` index fields.
  std::unordered_map<std::string, std::vector<std::size_t>> keyIndex_;
  std::size_t keyWidth_ = 0;
  bool keyIndexValid_ = false;

  // The rows in the index order, within the range, read row by row; `columns` gets their description.
  std::vector<PackedRow> selectRows(PgResult& columns);
  std::vector<PackedRow> selectRows();
  void resolveIndexName();
  void reopenAtFirst();
  void checkBrowseModeIfOpen();
  std::string keyOf(const PackedRow& row, std::size_t width) const;
  // Positions of the index fields in the records, kept for the index fields they were found for.
  const std::vector<std::size_t>& indexFieldPositions() const;
  mutable std::vector<std::string> positionsOf_;
  mutable std::vector<std::size_t> indexPositions_;
  PackedRow sendChangeAhead(const PendingChange& change, const PackedRow* before);
  const PackedRow& withKnownKey(const PackedRow& row);
  // False for a record whose append is still on its way (its key, filled in by the server, is not known).
  bool hasServerKey(const PackedRow& row) const;
};

}  // namespace harvelo::db
