#include "db/postgres/pg_table.h"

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
  range_.clear();  // a range belongs to its index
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
  range_.clear();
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

std::vector<PackedRow> PgTable::selectRows(PgResult& columns) {
  if (table_.empty()) throw PgError("No table name set");
  std::string sql = "SELECT * FROM " + table_;
  std::vector<std::string> values;
  const std::string where =
      range_.condition(indexFields_, values, [](std::size_t n) { return "$" + std::to_string(n); });
  if (!where.empty()) sql += " WHERE " + where;
  PgParams params(values.begin(), values.end());
  if (!indexFields_.empty()) sql += " ORDER BY " + joinNames(indexFields_);
  return pgReadRows(connection_, sql, params, columns, readLimit_);
}

std::vector<PackedRow> PgTable::selectRows() {
  PgResult columns;
  return selectRows(columns);
}

void PgTable::openStorage() {
  resolveIndexName();
  PgResult columns;
  std::vector<PackedRow> rows = selectRows(columns);
  setFields(pgFieldsOf(columns));
  positionsOf_.clear();  // field positions of the new result
  indexPositions_.clear();
  target_.setColumns(&fieldList(), pgOriginsOf(columns));
  setRows(std::move(rows));
  keyIndexValid_ = false;
}

PgTable::~PgTable() { queue_.reset(); }  // waits for the answers: they refer to this table

void PgTable::closeStorage() {
  if (onWriteFailure_) connection_.flushDeferred();
  clearRows();
  keyIndex_.clear();
  keyIndexValid_ = false;
}

std::vector<PackedRow> PgTable::fetchRows() {
  keyIndexValid_ = false;
  return selectRows();
}

void PgTable::reopenAtFirst() {
  setRows(selectRows());
  keyIndexValid_ = false;
}

const std::vector<std::size_t>& PgTable::indexFieldPositions() const {
  if (positionsOf_ != indexFields_) {  // the order or the fields changed since
    indexPositions_.clear();
    for (const auto& f : indexFields_) indexPositions_.push_back(fieldList().indexOf(f));
    positionsOf_ = indexFields_;
  }
  return indexPositions_;
}

std::string PgTable::keyOf(const PackedRow& row, std::size_t width) const {
  const auto& positions = indexFieldPositions();
  std::string key;
  for (std::size_t k = 0; k < width; ++k) {
    auto v = row.get(positions[k]);
    key += v ? *v : std::string("\x1e");
    key += '\x1f';
  }
  return key;
}

void PgTable::setWriteBehind(std::function<void(const PgError&)> onFailure) {
  if (!onFailure) {
    queue_.reset();
  } else if (!queue_) {
    queue_ = std::make_unique<PgWriteQueue>(connection_, target_);
  }
  onWriteFailure_ = std::move(onFailure);
}

bool PgTable::hasServerKey(const PackedRow& row) const {
  for (std::size_t i : target_.keyFieldIndexes())
    if (!row.get(i)) return false;
  return true;
}

const PackedRow& PgTable::withKnownKey(const PackedRow& row) {
  // A record whose append is still under way has no server key yet: wait for it.
  if (!hasServerKey(row)) connection_.flushDeferred();
  return row;
}

PackedRow PgTable::sendChangeAhead(const PendingChange& change, const PackedRow* before) {
  if (before) {
    queue_->update(change, withKnownKey(*before), onWriteFailure_);
    auto values = before->unpack();
    for (std::size_t i : change.changedFields()) values[i] = change.values[i];
    return PackedRow(values);
  }
  const std::size_t index = rows().size();  // where the new record goes
  const std::uint64_t generation = rowsGeneration();
  queue_->insert(
      change,
      [this, index, generation](PackedRow stored) {
        if (rowsGeneration() == generation) replaceRow(index, std::move(stored));
      },
      [this, index, generation, onFailure = onWriteFailure_](const PgError& error) {
        // A record the server refused is not in the table: a later search must not find it.
        if (rowsGeneration() == generation) dropRow(index);
        onFailure(error);
      });
  return PackedRow(change.values);
}

PackedRow PgTable::storeChange(const PendingChange& change, const PackedRow* before) {
  PackedRow stored = onWriteFailure_ ? sendChangeAhead(change, before)
                     : before        ? target_.update(connection_, change, *before)
                                     : target_.insert(connection_, change);
  if (keyIndexValid_) {
    if (!before) {
      keyIndex_[keyOf(stored, keyWidth_)].push_back(rows().size());  // appended as the next row
    } else if (keyOf(stored, keyWidth_) != keyOf(*before, keyWidth_)) {
      keyIndexValid_ = false;
    }
  }
  return stored;
}

void PgTable::storeDeletion(const PackedRow& row) {
  if (!onWriteFailure_) return target_.remove(connection_, row);
  queue_->remove(withKnownKey(row), onWriteFailure_);
}

void PgTable::setRange(const std::vector<std::string>& start, const std::vector<std::string>& end) {
  requireOpen();
  checkBrowseMode();
  range_.set(start, end, indexFields_.size(), describe());
  reopenAtFirst();
}

void PgTable::clearRange() {
  if (!range_.active()) return;
  range_.clear();
  if (isOpen()) {
    checkBrowseMode();
    reopenAtFirst();
  }
}

bool PgTable::findKey(const std::vector<std::string>& key) {
  requireOpen();
  checkBrowseMode();
  requireKeyWidth(key.size(), indexFields_.size(), describe());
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
  for (std::size_t i : it->second) {
    // A record whose append is still on its way may yet be refused: its answer decides.
    if (isLive(i) && !hasServerKey(rows()[i])) connection_.flushDeferred();
    if (isLive(i)) {
      moveTo(i);
      return true;
    }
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
