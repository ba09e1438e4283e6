#pragma once
// An editable query on a PostgreSQL connection: the statement's rows are read when it opens (bound
// parameters $1, $2, ...), or in portions as the cursor reaches them (setFetchSize); edits, appends and
// deletions are written back into the table the query reads from, by its primary key or by the key fields
// given. The key must identify one row; for a table without
// one, select its row address too ("select ctid, * from t ...") and use the key field "ctid".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/dataset/cached_dataset.h"
#include "db/postgres/pg_connection.h"
#include "db/postgres/pg_write_target.h"

namespace harvelo::db {

class PgQuery : public CachedDataSet<DataSet> {
 public:
  explicit PgQuery(PgConnection& connection) : connection_(connection) {}

  // Closes the query when the statement changes; the new statement's rows are all read when it opens.
  void setSql(std::string sql);
  const std::string& sql() const { return sql_; }
  void setParams(PgParams params);
  // Runs the statement through a prepared statement kept by the connection (for lookups run per record).
  void setPrepared(bool prepared) { prepared_ = prepared; }
  // Table and key fields (separated by "," or ";") that changes are written back to; both validated.
  void setUpdateTable(std::string table);
  void setKeyFields(const std::string& fieldList);

  // Reads the rows of the current statement in portions of `rows` as the cursor reaches them (0: every row
  // when the query opens), for a SELECT without LIMIT or OFFSET of its own, such as the view of a large
  // table. The portions are read with LIMIT/OFFSET; the record count is counted on the server when first
  // asked for. A refresh reads again as many rows as were read before. Closes the query.
  void setFetchSize(std::size_t rows);
  std::size_t fetchSize() const { return fetchSize_; }
  // Rows received from the server since the query last opened (refreshes included).
  std::int64_t rowsRead() const { return rowsRead_; }

  // Runs the statement without opening the query (UPDATE, DELETE ...); returns the affected rows.
  std::int64_t execSql();

  PgConnection& connection() { return connection_; }

 protected:
  void openStorage() override;
  void closeStorage() override;
  std::vector<PackedRow> fetchRows() override;
  PackedRow storeChange(const PendingChange& change, const PackedRow* before) override;
  void storeDeletion(const PackedRow& row) override;
  std::vector<PackedRow> readMoreRows() override;
  std::int64_t unreadRowCount() const override;
  std::string describe() const override { return "query"; }

 private:
  PgConnection& connection_;
  std::string sql_;
  PgParams params_;
  bool prepared_ = false;
  std::string updateTable_;
  std::vector<std::string> keyFields_;
  PgWriteTarget target_;
  // Reading in portions: rows of the statement's result consumed so far (deleted ones taken off), whether
  // the last portion came short, and the server's count once asked for.
  std::size_t fetchSize_ = 0;
  std::int64_t serverOffset_ = 0;
  bool allRead_ = true;
  mutable std::optional<std::int64_t> serverTotal_;
  std::int64_t rowsRead_ = 0;

  PgResult run();
  PgResult runPortion(std::int64_t limit, std::int64_t offset);
  std::vector<PackedRow> takePortion(const PgResult& result, std::int64_t limit);
};

}  // namespace harvelo::db
