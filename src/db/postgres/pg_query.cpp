#include "db/postgres/pg_query.h"

#include <algorithm>

#include "db/dataset/sql_identifiers.h"

namespace harvelo::db {

void PgQuery::setSql(std::string sql) {
  close();
  sql_ = std::move(sql);
  fetchSize_ = 0;
}

void PgQuery::setFetchSize(std::size_t rows) {
  close();
  fetchSize_ = rows;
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

PgResult PgQuery::runPortion(std::int64_t limit, std::int64_t offset) {
  if (sql_.empty()) throw PgError("The query has no statement");
  PgParams params = params_;
  const std::size_t n = params.size();
  params.emplace_back(std::to_string(limit));
  params.emplace_back(std::to_string(offset));
  return connection_.query(sql_ + " limit $" + std::to_string(n + 1) + " offset $" + std::to_string(n + 2), params);
}

std::vector<PackedRow> PgQuery::takePortion(const PgResult& result, std::int64_t limit) {
  std::vector<PackedRow> rows = pgRowsOf(result);
  const auto count = static_cast<std::int64_t>(rows.size());
  rowsRead_ += count;
  serverOffset_ += count;
  allRead_ = count < limit;
  return rows;
}

void PgQuery::openStorage() {
  rowsRead_ = 0;
  serverOffset_ = 0;
  serverTotal_.reset();
  allRead_ = true;
  const auto limit = static_cast<std::int64_t>(fetchSize_);
  PgResult result = fetchSize_ > 0 ? runPortion(limit, 0) : run();
  setFields(pgFieldsOf(result));
  target_.setColumns(&fieldList(), pgOriginsOf(result));
  if (fetchSize_ > 0) {
    setRows(takePortion(result, limit));
  } else {
    setRows(pgRowsOf(result));
    rowsRead_ = static_cast<std::int64_t>(rows().size());
  }
}

void PgQuery::closeStorage() {
  clearRows();
  serverTotal_.reset();
}

std::vector<PackedRow> PgQuery::fetchRows() {
  if (fetchSize_ == 0) {
    std::vector<PackedRow> rows = pgRowsOf(run());
    rowsRead_ += static_cast<std::int64_t>(rows.size());
    return rows;
  }
  const std::int64_t limit = std::max(static_cast<std::int64_t>(fetchSize_), serverOffset_);
  serverOffset_ = 0;
  serverTotal_.reset();
  return takePortion(runPortion(limit, 0), limit);
}

std::vector<PackedRow> PgQuery::readMoreRows() {
  if (fetchSize_ == 0 || allRead_) return {};
  const auto limit = static_cast<std::int64_t>(fetchSize_);
  return takePortion(runPortion(limit, serverOffset_), limit);
}

std::int64_t PgQuery::unreadRowCount() const {
  if (fetchSize_ == 0 || allRead_) return 0;
  if (!serverTotal_) {
    PgResult result = connection_.query("select count(*) from (" + sql_ + ") as harvelo_counted", params_);
    serverTotal_ = std::stoll(std::string(result.text(0, 0)));
  }
  return std::max<std::int64_t>(0, *serverTotal_ - serverOffset_);
}

PackedRow PgQuery::storeChange(const PendingChange& change, const PackedRow* before) {
  return before ? target_.update(connection_, change, *before) : target_.insert(connection_, change);
}

void PgQuery::storeDeletion(const PackedRow& row) {
  target_.remove(connection_, row);
  if (fetchSize_ == 0) return;
  // The row was one of those read: the rows not read yet now begin one place earlier.
  if (serverOffset_ > 0) --serverOffset_;
  if (serverTotal_ && *serverTotal_ > 0) --*serverTotal_;
}

}  // namespace harvelo::db
