#include "db/turbodb/turbo_table.h"

#include "db/dataset/field_list.h"
#include "db/dataset/sql_identifiers.h"

namespace harvelo::turbodb {

namespace fs = std::filesystem;
using db::FieldInfo;
using db::FieldKind;
using db::FieldValue;

fs::path turboTableFile(const fs::path& folder, const std::string& table) {
  fs::path exact = folder / (table + ".tdb");
  if (fs::exists(exact)) return exact;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (db::equalsIgnoringCase(entry.path().filename().string(), exact.filename().string())) return entry.path();
  return exact;
}

namespace {

FieldKind kindOfDeclaredType(const std::string& declared) {
  const std::string t = db::asciiUpper(declared);
  if (t.find("BLOB") != std::string::npos || t.find("BYTEA") != std::string::npos) return FieldKind::Binary;
  if (t.empty() || t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
      t.find("TEXT") != std::string::npos)
    return FieldKind::Text;
  return FieldKind::Other;
}

}  // namespace

TurboTable::~TurboTable() { close(); }

void TurboTable::setDatabaseName(std::string folder) {
  close();
  folder_ = std::move(folder);
}

void TurboTable::setTableName(std::string table) {
  close();
  db::requireColumnName(table, "TurboDB table name");
  table_ = std::move(table);
}

void TurboTable::openStorage() {
  if (table_.empty()) throw TurboError("No TurboDB table name set");
  const fs::path file = turboTableFile(folder_, table_);
  if (!fs::exists(file)) throw TurboError("TurboDB table " + file.string() + " not found");
  auto database = std::make_unique<SqliteDatabase>(file);
  database->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");

  std::string stored;
  {
    SqliteStatement find(database->handle(),
                         "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    find.bind(1, table_);
    if (!find.step()) throw TurboError("TurboDB file " + file.string() + " holds no table " + table_);
    stored = *find.column(0);
  }

  std::vector<FieldInfo> fields;
  {
    SqliteStatement info(database->handle(), "PRAGMA table_info(" + db::quoteIdentifier(stored) + ")");
    StatementUse infoUse(info);
    while (info.step()) fields.push_back({*info.column(1), kindOfDeclaredType(info.column(2).value_or(""))});
  }
  db_ = std::move(database);
  tableSql_ = db::quoteIdentifier(stored);
  columnSql_.clear();
  columnList_.clear();
  for (const auto& f : fields) {
    columnSql_.push_back(db::quoteIdentifier(f.name));
    columnList_ += (columnList_.empty() ? "" : ", ") + columnSql_.back();
  }
  setFields(std::move(fields));
  try {
    resolveIndex();
  } catch (...) {
    db_.reset();
    throw;
  }
  resetCursor();
}

void TurboTable::beginWriteBatch(std::size_t size) {
  batchSize_ = size == 0 ? 1 : size;
}

void TurboTable::endWriteBatch() {
  if (isOpen()) checkBrowseMode();
  commitBatch();
  batchSize_ = 0;
}

void TurboTable::cancelWriteBatch() {
  batchSize_ = 0;
  if (!isOpen()) return;
  if (state() == db::DataSetState::Edit || state() == db::DataSetState::Insert) cancel();
  if (inTransaction_) {
    inTransaction_ = false;
    db_->exec("ROLLBACK");
  }
  resetCursor();
}

void TurboTable::beforeWrite() {
  if (batchSize_ && !inTransaction_) {
    db_->exec("BEGIN IMMEDIATE");
    inTransaction_ = true;
    batchWrites_ = 0;
  }
}

void TurboTable::afterWrite() {
  if (inTransaction_ && ++batchWrites_ >= batchSize_) commitBatch();
}

void TurboTable::commitBatch() {
  if (!inTransaction_ || !db_) return;
  inTransaction_ = false;
  db_->exec("COMMIT");
}

void TurboTable::closeStorage() {
  try {
    commitBatch();
  } catch (...) {
    // closing must not fail; the open transaction ends with the connection
  }
  inTransaction_ = false;
  db_.reset();
  listLoaded_ = false;
  rowids_.clear();
  dead_.clear();
  current_.reset();
  currentValues_.reset();
}

void TurboTable::resolveIndex() {
  if (!indexName_.empty()) {
    auto& find = db_->statement(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE NOCASE AND name = ?2 COLLATE NOCASE");
    StatementUse use(find);
    find.bind(1, table_);
    find.bind(2, indexName_);
    if (!find.step()) throw TurboError("Index " + indexName_ + " not found in TurboDB table " + table_);
    SqliteStatement info(db_->handle(), "PRAGMA index_info(" + db::quoteIdentifier(*find.column(0)) + ")");
    StatementUse infoUse(info);
    indexFields_.clear();
    while (info.step()) indexFields_.push_back(info.column(2).value_or(""));
  }
  for (const auto& f : indexFields_)
    if (fieldList().find(f) == db::FieldList::npos)
      throw TurboError("Index field " + f + " not found in TurboDB table " + table_);
}

void TurboTable::setIndexName(const std::string& name) {
  if (isOpen()) checkBrowseMode();
  if (!name.empty()) db::requireColumnName(name, "index name");
  indexName_ = name;
  indexFieldNames_.clear();
  indexFields_.clear();
  range_.clear();
  if (isOpen()) {
    resolveIndex();
    resetCursor();
  }
}

void TurboTable::setIndexFieldNames(const std::string& fieldList) {
  if (isOpen()) checkBrowseMode();
  indexFields_ = fieldList.empty() ? std::vector<std::string>{} : db::parseIndexFieldList(fieldList);
  indexFieldNames_ = fieldList;
  indexName_.clear();
  range_.clear();
  if (isOpen()) {
    resolveIndex();
    resetCursor();
  }
}

std::vector<std::string> TurboTable::indexColumnsSql() const {
  std::vector<std::string> columns;
  for (const auto& f : indexFields_) columns.push_back(columnSql_[fieldList().indexOf(f)]);
  return columns;
}

TurboTable::Condition TurboTable::rangeCondition() const {
  Condition c;
  const std::string where = range_.condition(indexColumnsSql(), c.params, [](std::size_t) { return "?"; });
  if (!where.empty()) c.text = " WHERE " + where;
  return c;
}

std::string TurboTable::orderBy() const {
  std::string order;
  for (const auto& column : indexColumnsSql()) order += column + ", ";
  return " ORDER BY " + order + "rowid";
}

void TurboTable::bindAll(SqliteStatement& s, const std::vector<std::string>& params) const {
  for (std::size_t i = 0; i < params.size(); ++i) s.bind(static_cast<int>(i + 1), params[i]);
}

std::optional<std::int64_t> TurboTable::firstRowid(const std::string& extraCondition,
                                                   const std::vector<std::string>& extraParams) {
  Condition c = rangeCondition();
  std::string where = c.text;
  if (!extraCondition.empty()) where += (where.empty() ? " WHERE " : " AND ") + extraCondition;
  c.params.insert(c.params.end(), extraParams.begin(), extraParams.end());
  StatementUse s(db_->statement("SELECT rowid FROM " + tableSql_ + where + orderBy() + " LIMIT 1"));
  bindAll(*s, c.params);
  if (!s->step()) return std::nullopt;
  return s->columnInt64(0);
}

void TurboTable::setCurrent(std::optional<std::int64_t> rowid) {
  current_ = rowid;
  currentValues_.reset();
}

void TurboTable::resetCursor() {
  listLoaded_ = false;
  rowids_.clear();
  dead_.clear();
  live_ = 0;
  pos_.reset();
  setCurrent(firstRowid());
}

void TurboTable::ensureList() {
  if (listLoaded_) return;
  Condition c = rangeCondition();
  StatementUse s(db_->statement("SELECT rowid FROM " + tableSql_ + c.text + orderBy()));
  bindAll(*s, c.params);
  rowids_.clear();
  while (s->step()) rowids_.push_back(s->columnInt64(0));
  dead_.assign(rowids_.size(), 0);
  live_ = rowids_.size();
  listLoaded_ = true;
  pos_.reset();
}

void TurboTable::ensurePosition() {
  ensureList();
  if (pos_) return;
  pos_ = rowids_.size();
  if (!current_) return;
  for (std::size_t i = 0; i < rowids_.size(); ++i)
    if (!dead_[i] && rowids_[i] == *current_) {
      pos_ = i;
      return;
    }
}

void TurboTable::advanceFrom(std::size_t index) {
  while (index < rowids_.size() && dead_[index]) ++index;
  pos_ = index;
  setCurrent(index < rowids_.size() ? std::optional<std::int64_t>(rowids_[index]) : std::nullopt);
}

std::int64_t TurboTable::recordCount() const {
  requireOpen();
  if (listLoaded_) return static_cast<std::int64_t>(live_);
  Condition c = rangeCondition();
  StatementUse s(db_->statement("SELECT count(*) FROM " + tableSql_ + c.text));
  bindAll(*s, c.params);
  s->step();
  return s->columnInt64(0);
}

bool TurboTable::eof() const { return !isOpen() || !current_; }

FieldValue TurboTable::storedValue(std::size_t field) const {
  if (!currentValues_) {
    StatementUse s(db_->statement("SELECT " + columnList_ + " FROM " + tableSql_ + " WHERE rowid = ?1"));
    s->bindInt64(1, *current_);
    if (!s->step()) throw TurboError("The current record of TurboDB table " + table_ + " was deleted by another user");
    std::vector<FieldValue> values;
    for (std::size_t i = 0; i < columnSql_.size(); ++i) values.push_back(s->column(static_cast<int>(i)));
    currentValues_ = std::move(values);
  }
  return (*currentValues_)[field];
}

void TurboTable::moveFirst() {
  if (listLoaded_)
    advanceFrom(0);
  else
    setCurrent(firstRowid());
}

void TurboTable::moveNext() {
  ensurePosition();
  advanceFrom(*pos_ + 1);
}

void TurboTable::rereadStorage() {
  const auto keep = current_;
  listLoaded_ = false;
  rowids_.clear();
  dead_.clear();
  pos_.reset();
  if (keep) {
    auto again = firstRowid("rowid = ?", {std::to_string(*keep)});
    if (again) {
      setCurrent(again);
      return;
    }
  }
  setCurrent(firstRowid());
}

void TurboTable::writeChange(const db::PendingChange& change) {
  const auto changed = change.changedFields();
  std::string sql;
  if (change.insert) {
    if (changed.empty()) {
      sql = "INSERT INTO " + tableSql_ + " DEFAULT VALUES";
    } else {
      std::string names, marks;
      for (std::size_t n = 0; n < changed.size(); ++n) {
        names += (n ? ", " : "") + columnSql_[changed[n]];
        marks += n ? ", ?" : "?";
      }
      sql = "INSERT INTO " + tableSql_ + " (" + names + ") VALUES (" + marks + ")";
    }
  } else {
    std::string sets;
    for (std::size_t n = 0; n < changed.size(); ++n) sets += (n ? ", " : "") + columnSql_[changed[n]] + " = ?";
    sql = "UPDATE " + tableSql_ + " SET " + sets + " WHERE rowid = ?";
  }
  beforeWrite();
  StatementUse s(db_->statement(sql));
  int n = 1;
  for (std::size_t i : changed) s->bind(n++, change.values[i], change.binary[i] != 0);
  if (!change.insert) s->bindInt64(n, *current_);
  s->step();
  afterWrite();
  if (change.insert) {
    setCurrent(db_->lastInsertRowid());
    if (listLoaded_) {  // shown at the end of the walk until the next refresh
      rowids_.push_back(*current_);
      dead_.push_back(0);
      ++live_;
      pos_ = rowids_.size() - 1;
    }
  } else {
    if (db_->changes() == 0)
      throw TurboError("The current record of TurboDB table " + table_ + " was deleted by another user");
    currentValues_.reset();
  }
}

void TurboTable::removeCurrent() {
  ensurePosition();
  beforeWrite();
  StatementUse s(db_->statement("DELETE FROM " + tableSql_ + " WHERE rowid = ?1"));
  s->bindInt64(1, *current_);
  s->step();
  afterWrite();
  if (*pos_ < rowids_.size()) {
    dead_[*pos_] = 1;
    --live_;
  }
  advanceFrom(*pos_ + 1);
}

void TurboTable::setRange(const std::vector<std::string>& start, const std::vector<std::string>& end) {
  requireOpen();
  checkBrowseMode();
  range_.set(start, end, indexFields_.size(), describe());
  resetCursor();
}

void TurboTable::clearRange() {
  if (isOpen()) checkBrowseMode();
  range_.clear();
  if (isOpen()) resetCursor();
}

bool TurboTable::findKey(const std::vector<std::string>& key) {
  requireOpen();
  checkBrowseMode();
  db::requireKeyWidth(key.size(), indexFields_.size(), describe());
  std::string condition;
  for (std::size_t k = 0; k < key.size(); ++k)
    condition += (k ? " AND " : "") + columnSql_[fieldList().indexOf(indexFields_[k])] + " = ?";
  auto found = firstRowid(condition, key);
  if (!found) return false;
  setCurrent(found);
  pos_.reset();
  return true;
}

void TurboTable::emptyTable() {
  requireOpen();
  checkBrowseMode();
  beforeWrite();
  db_->exec("DELETE FROM " + tableSql_);
  afterWrite();
  resetCursor();
}

}  // namespace harvelo::turbodb
