#pragma once
// A query on an ODBC connection whose rows are read completely when it opens, so that the record count
// does not depend on the driver. Edits, appends and deletions are written back into the update table with
// bound UPDATE/INSERT/DELETE statements by the key fields (given, or the table's primary key).
#include <string>
#include <vector>

#include "db/dataset/cached_dataset.h"
#include "db/odbc/odbc_connection.h"

namespace harvelo::db {

class OdbcQuery : public CachedDataSet<DataSet> {
 public:
  explicit OdbcQuery(OdbcConnection& connection) : connection_(connection) {}

  // Closes the query when the statement changes.
  void setSql(std::string sql);
  const std::string& sql() const { return sql_; }
  void setParams(OdbcParams params) { params_ = std::move(params); }
  // Table that changes are written to and its key fields (separated by "," or ";"); both validated.
  void setUpdateTable(std::string table);
  void setKeyFields(const std::string& fieldList);

  // Runs the statement without opening the query; returns the affected rows.
  std::int64_t execSql();
  OdbcConnection& connection() { return connection_; }

 protected:
  void openStorage() override;
  void closeStorage() override;
  std::vector<PackedRow> fetchRows() override;
  PackedRow storeChange(const PendingChange& change, const PackedRow* before) override;
  void storeDeletion(const PackedRow& row) override;
  std::string describe() const override { return "query"; }

 private:
  OdbcConnection& connection_;
  std::string sql_;
  OdbcParams params_;
  std::string updateTable_;
  std::vector<std::string> keyFields_;
  std::vector<OdbcColumn> columns_;
  std::vector<std::size_t> keyIndex_;  // resolved at the first write

  std::vector<PackedRow> run(bool describeColumns);
  void resolveKeys();
  std::string keyCondition(const PackedRow& row, OdbcParams& params);
  OdbcParam paramFor(std::size_t field, const FieldValue& value, bool binary) const;
};

}  // namespace harvelo::db
