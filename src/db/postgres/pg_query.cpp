#include "pg_query.h"

#include "db/dataset/sql_identifiers.h"

namespace harvelo::db {

void PgQuery::setSql(std::string sql) {
  close();
  sql_ = std::move(sql);
}

void PgQuery::setParams(PgParams params) { params_ = std::move(params); }

void PgQuery::setUpdateTable(std::string table) {
  if (!table.empty()) requireTableName(table, "update table name");
  updateTable_ = std::move(table);
  target_.configure(updateTable_, keyFields_);
}

void PgQuery::setKeyFields(const std::string& fieldList) {
  keyFields_ = fieldList.empty() ? std::vector<std::string>{} : parseIndexFieldList(fieldList, "key field list");
  target_.configure(updateTable_, keyFields_);
}

PgResult PgQuery::run() {
  if (sql_.empty()) throw PgError("The query has no statement");
  return prepared_ ? connection_.queryPrepared(sql_, params_) : connection_.query(sql_, params_);
}

std::int64_t PgQuery::execSql() {
  close();
  return run().affectedRows();
}

void PgQuery::openStorage() {
  PgResult result = run();
  setFields(pgFieldsOf(result));
  target_.setColumns(&fieldList(), pgOriginsOf(result));
  setRows(pgRowsOf(result));
}

void PgQuery::closeStorage() { clearRows(); }

std::vector<PackedRow> PgQuery::fetchRows() { return pgRowsOf(run()); }

PackedRow PgQuery::storeChange(const PendingChange& change, const PackedRow* before) {
  return before ? target_.update(connection_, change, *before) : target_.insert(connection_, change);
}

void PgQuery::storeDeletion(const PackedRow& row) { target_.remove(connection_, row); }

}  // namespace harvelo::db
