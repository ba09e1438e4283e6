#include "db/odbc/odbc_query.h"

#include "db/dataset/sql_identifiers.h"

namespace harvelo::db {

void OdbcQuery::setSql(std::string sql) {
  close();
  sql_ = std::move(sql);
}

void OdbcQuery::setUpdateTable(std::string table) {
  if (!table.empty()) requireTableName(table, "update table name");
  updateTable_ = std::move(table);
  keyIndex_.clear();
}

void OdbcQuery::setKeyFields(const std::string& fieldList) {
  keyFields_ = fieldList.empty() ? std::vector<std::string>{} : parseIndexFieldList(fieldList, "key field list");
  keyIndex_.clear();
}

std::vector<PackedRow> OdbcQuery::run(bool describeColumns) {
  if (sql_.empty()) throw OdbcError("The query has no statement");
  OdbcStatement statement(connection_);
  statement.execute(sql_, params_);
  if (describeColumns) columns_ = statement.columns();
  std::vector<PackedRow> rows;
  std::vector<FieldValue> row;
  while (statement.fetch(row, columns_)) rows.emplace_back(row);
  return rows;
}

std::int64_t OdbcQuery::execSql() {
  close();
  if (sql_.empty()) throw OdbcError("The query has no statement");
  return connection_.exec(sql_, params_);
}

void OdbcQuery::openStorage() {
  auto rows = run(true);
  std::vector<FieldInfo> fields;
  for (const auto& c : columns_) fields.push_back({c.name, c.kind});
  setFields(std::move(fields));
  setRows(std::move(rows));
  keyIndex_.clear();
}

void OdbcQuery::closeStorage() { clearRows(); }

std::vector<PackedRow> OdbcQuery::fetchRows() { return run(false); }

void OdbcQuery::resolveKeys() {
  if (!keyIndex_.empty()) return;
  if (updateTable_.empty()) throw OdbcError("Cannot write changes: the query has no update table");
  std::vector<std::string> keys = keyFields_.empty() ? connection_.primaryKey(updateTable_) : keyFields_;
  if (keys.empty())
    throw OdbcError("Cannot write changes to " + updateTable_ + ": no key fields are set and it has no primary key");
  for (const auto& key : keys) {
    const std::size_t i = fieldList().find(key);
    if (i == FieldList::npos)
      throw OdbcError("Cannot write changes to " + updateTable_ + ": the key field " + key + " is not part of the query");
    keyIndex_.push_back(i);
  }
}

OdbcParam OdbcQuery::paramFor(std::size_t field, const FieldValue& value, bool binary) const {
  const auto& c = columns_[field];
  return OdbcParam(value, binary || c.kind == FieldKind::Binary, c.sqlType);
}

std::string OdbcQuery::keyCondition(const PackedRow& row, OdbcParams& params) {
  std::string where;
  for (std::size_t i : keyIndex_) {
    auto v = row.get(i);
    if (!v) throw OdbcError("Cannot identify the record in " + updateTable_ + ": its key field " + columns_[i].name + " is NULL");
    params.push_back(paramFor(i, v, false));
    where += (where.empty() ? "" : " AND ") + connection_.quoteIdentifier(columns_[i].name) + " = ?";
  }
  return where;
}

PackedRow OdbcQuery::storeChange(const PendingChange& change, const PackedRow* before) {
  resolveKeys();
  OdbcParams params;
  std::string columns, marks;
  const auto changed = change.changedFields();
  for (std::size_t n = 0; n < changed.size(); ++n) {
    const std::size_t i = changed[n];
    const std::string name = connection_.quoteIdentifier(columns_[i].name);
    columns += (n ? ", " : "") + (before ? name + " = ?" : name);
    marks += n ? ", ?" : "?";
    params.push_back(paramFor(i, change.values[i], change.binary[i] != 0));
  }
  std::string sql;
  if (before) {
    sql = "UPDATE " + updateTable_ + " SET " + columns + " WHERE " + keyCondition(*before, params);
  } else if (changed.empty()) {
    sql = "INSERT INTO " + updateTable_ + " DEFAULT VALUES";
  } else {
    sql = "INSERT INTO " + updateTable_ + " (" + columns + ") VALUES (" + marks + ")";
  }
  if (connection_.exec(sql, params) != 1)
    throw OdbcError("Record not found in " + updateTable_ + ": it was changed or deleted by another user");
  return PackedRow(change.values);  // values the server fills in (serials, defaults) show after a refresh
}

void OdbcQuery::storeDeletion(const PackedRow& row) {
  resolveKeys();
  OdbcParams params;
  const std::string sql = "DELETE FROM " + updateTable_ + " WHERE " + keyCondition(row, params);
  if (connection_.exec(sql, params) != 1)
    throw OdbcError("Record not found in " + updateTable_ + ": it was changed or deleted by another user");
}

}  // namespace harvelo::db
