#pragma once
// An editable query on a PostgreSQL connection: the statement's rows are read when it opens (bound
// parameters $1, $2, ...); edits, appends and deletions are written back into the table the query reads
// from, by its primary key or by the key fields given. The key must identify one row; for a table without
// one, select its row address too ("select ctid, * from t ...") and use the key field "ctid".
#include <string>
#include <vector>

#include "db/dataset/cached_dataset.h"
#include "pg_connection.h"
#include "pg_write_target.h"

namespace harvelo::db {

class PgQuery : public CachedDataSet<DataSet> {
 public:
  explicit PgQuery(PgConnection& connection) : connection_(connection) {}

  // Closes the query when the statement changes.
  void setSql(std::string sql);
  const std::string& sql() const { return sql_; }
  void setParams(PgParams params);
  // Runs the statement through a prepared statement kept by the connection (for lookups run per record).
  void setPrepared(bool prepared) { prepared_ = prepared; }
  // Table and key fields (separated by "," or ";") that changes are written back to; both validated.
  void setUpdateTable(std::string table);
  void setKeyFields(const std::string& fieldList);

  // Runs the statement without opening the query (UPDATE, DELETE ...); returns the affected rows.
  std::int64_t execSql();

  PgConnection& connection() { return connection_; }

 protected:
  void openStorage() override;
  void closeStorage() override;
  std::vector<PackedRow> fetchRows() override;
  PackedRow storeChange(const PendingChange& change, const PackedRow* before) override;
  void storeDeletion(const PackedRow& row) override;
  std::string describe() const override { return "query"; }

 private:
  PgConnection& connection_;
  std::string sql_;
  PgParams params_;
  bool prepared_ = false;
  std::string updateTable_;
  std::vector<std::string> keyFields_;
  PgWriteTarget target_;

  PgResult run();
};

}  // namespace harvelo::db
