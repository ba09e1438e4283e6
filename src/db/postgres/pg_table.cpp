#include "pg_table.h"

#include "db/dataset/sql_identifiers.h"

namespace harvelo::db {

void PgTable::setTableName(std::string name) {
  close();
  requireTableName(name);
  table_ = std::move(name);
  target_.configure(table_, {});
}

void PgTable::setIndexName(const std::string& name) {
  checkBrowseModeIfOpen();
  if (!name.empty()) requireColumnName(name, "index name");
  indexName_ = name;
  indexFieldNames_.clear();
  indexFields_.clear();
  if (isOpen()) {
    resolveIndexName();
    reopenAtFirst();
  }
}

void PgTable::setIndexFieldNames(const std::string& fieldList) {
  checkBrowseModeIfOpen();
  indexFields_ = fieldList.empty() ? std::vector<std::string>{} : parseIndexFieldList(fieldList);
  indexFieldNames_ = fieldList;
  indexName_.clear();
  if (isOpen()) reopenAtFirst();
}

void PgTable::checkBrowseModeIfOpen() {
  if (isOpen()) checkBrowseMode();
}

void PgTable::resolveIndexName() {
  if (indexName_.empty()) return;  // natural order, or the index field names
  indexFields_.clear();
  auto r = connection_.queryPrepared(
      "select a.attname from pg_index i join pg_class ic on ic.oid = i.indexrelid "
      "cross join lateral unnest(i.indkey::int2[]) with ordinality as k(n, pos) "
      "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.n "
      "where i.indrelid = $1::regclass and ic.relname = lower($2) order by k.pos",
      {table_, indexName_});
  if (r.rowCount() == 0) throw PgError("Index " + indexName_ + " not found on table " + table_);
  for (int row = 0; row < r.rowCount(); ++row) indexFields_.emplace_back(r.text(row, 0));
}

PgResult PgTable::select() {
  if (table_.empty()) throw PgError("No table name set");
  std::string sql = "SELECT * FROM " + table_;
  PgParams params;
  if (ranged_) {
    auto bound = [&](const std::vector<std::string>& key, const char* op) {
      std::vector<std::string> columns(indexFields_.begin(), indexFields_.begin() + key.size());
      std::string placeholders;
      for (const auto& v : key) {
        params.emplace_back(v);
        placeholders += (placeholders.empty() ? "$" : ", $") + std::to_string(params.size());
      }
      return "ROW(" + joinNames(columns) + ") " + op + " ROW(" + placeholders + ")";
    };
    std::vector<std::string> conditions;
    if (!rangeStart_.empty()) conditions.push_back(bound(rangeStart_, ">="));
    if (!rangeEnd_.empty()) conditions.push_back(bound(rangeEnd_, "<="));
    if (!conditions.empty()) sql += " WHERE " + joinNames(conditions, " AND ");
  }
  if (!indexFields_.empty()) sql += " ORDER BY " + joinNames(indexFields_);
  return connection_.queryPrepared(sql, params);
}

void PgTable::openStorage() {
  resolveIndexName();
  PgResult result = select();
  setFields(pgFieldsOf(result));
  target_.setColumns(&fieldList(), pgOriginsOf(result));
  setRows(pgRowsOf(result));
  keyIndexValid_ = false;
}

void PgTable::closeStorage() {
  clearRows();
  keyIndex_.clear();
  keyIndexValid_ = false;
}

std::vector<PackedRow> PgTable::fetchRows() {
  keyIndexValid_ = false;
  return pgRowsOf(select());
}

void PgTable::reopenAtFirst() {
  setRows(pgRowsOf(select()));
  keyIndexValid_ = false;
}

std::vector<std::size_t> PgTable::indexFieldPositions() const {
  std::vector<std::size_t> positions;
  for (const auto& f : indexFields_) positions.push_back(fieldList().indexOf(f));
  return positions;
}

std::string PgTable::keyOf(const PackedRow& row, std::size_t width) const {
  auto positions = indexFieldPositions();
  std::string key;
  for (std::size_t k = 0; k < width; ++k) {
    auto v = row.get(positions[k]);
    key += v ? *v : std::string("\x1e");
    key += '\x1f';
  }
  return key;
}

PackedRow PgTable::storeChange(const PendingChange& change, const PackedRow* before) {
  PackedRow stored = before ? target_.update(connection_, change, *before) : target_.insert(connection_, change);
  if (keyIndexValid_) {
    if (!before) {
      keyIndex_[keyOf(stored, keyWidth_)].push_back(rows().size());  // appended as the next row
    } else if (keyOf(stored, keyWidth_) != keyOf(*before, keyWidth_)) {
      keyIndexValid_ = false;
    }
  }
  return stored;
}

void PgTable::storeDeletion(const PackedRow& row) { target_.remove(connection_, row); }

void PgTable::setRange(const std::vector<std::string>& start, const std::vector<std::string>& end) {
  requireOpen();
  checkBrowseMode();
  if (start.size() > indexFields_.size() || end.size() > indexFields_.size())
    throw PgError("The range of table " + table_ + " has more values than its index has fields");
  rangeStart_ = start;
  rangeEnd_ = end;
  ranged_ = true;
  reopenAtFirst();
}

void PgTable::clearRange() {
  if (!ranged_) return;
  ranged_ = false;
  rangeStart_.clear();
  rangeEnd_.clear();
  if (isOpen()) {
    checkBrowseMode();
    reopenAtFirst();
  }
}

bool PgTable::findKey(const std::vector<std::string>& key) {
  requireOpen();
  checkBrowseMode();
  if (key.empty() || key.size() > indexFields_.size())
    throw PgError("The key for table " + table_ + " must have between 1 and " +
                  std::to_string(indexFields_.size()) + " values (the fields of its index)");
  if (!keyIndexValid_ || keyWidth_ != key.size()) {
    keyIndex_.clear();
    keyWidth_ = key.size();
    for (std::size_t i = 0; i < rows().size(); ++i)
      if (isLive(i)) keyIndex_[keyOf(rows()[i], keyWidth_)].push_back(i);
    keyIndexValid_ = true;
  }
  std::string wanted;
  for (const auto& v : key) wanted += v + '\x1f';
  auto it = keyIndex_.find(wanted);
  if (it == keyIndex_.end()) return false;
  for (std::size_t i : it->second)
    if (isLive(i)) {
      moveTo(i);
      return true;
    }
  return false;
}

void PgTable::emptyTable() {
  if (table_.empty()) throw PgError("No table name set");
  if (isOpen()) checkBrowseMode();
  connection_.exec("DELETE FROM " + table_);
  if (isOpen()) reopenAtFirst();
}

}  // namespace harvelo::db
