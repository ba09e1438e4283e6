#include "db/dbase/dbase_dataset.h"

#include <utility>

#include "db/dataset/field_list.h"
#include "db/dataset/sql_identifiers.h"
#include "platform/dbase/key_expression.h"

namespace harvelo::db {

namespace fs = std::filesystem;
using dbase::Access;
using dbase::DbaseError;
using dbase::ErrorCode;

namespace {

// Runs an engine call and turns its failure into the data set's error type (keeping the code).
template <class Call>
auto guarded(Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const DbaseError& e) {
    throw DbaseDataSetError(e.code(), e.what());
  }
}

FieldKind kindOfType(char type) {
  switch (type) {
    case 'C':
    case 'M':
      return FieldKind::Text;
    case 'B':
    case 'G':
    case 'P':
      return FieldKind::Binary;
    default:
      return FieldKind::Other;
  }
}

bool busy(ErrorCode code) { return code == ErrorCode::TableBusy || code == ErrorCode::TableLockedExclusive; }

}  // namespace

fs::path dbaseTableFile(const fs::path& folder, const std::string& table) {
  fs::path name(table);
  if (!name.has_extension()) name += ".dbf";
  fs::path exact = folder.empty() ? name : folder / name;
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact;
  const fs::path parent = exact.has_parent_path() ? exact.parent_path() : fs::path(".");
  const std::string wanted = exact.filename().string();
  for (const auto& entry : fs::directory_iterator(parent, ec))
    if (equalsIgnoringCase(entry.path().filename().string(), wanted))
      return exact.has_parent_path() ? entry.path() : entry.path().filename();
  return exact;
}

DbaseDataSet::DbaseDataSet() = default;

DbaseDataSet::~DbaseDataSet() {
  try {
    close();
  } catch (...) {
  }
}

void DbaseDataSet::setDatabaseName(std::string folder) {
  close();
  folder_ = std::move(folder);
}

void DbaseDataSet::setTableName(std::string table) {
  close();
  table_ = std::move(table);
}

void DbaseDataSet::setAccess(Access access) {
  close();
  access_ = access;
}

std::optional<int> DbaseDataSet::fieldWidth(const std::string& field) const {
  requireOpen();
  for (const dbase::FieldDef& def : engine_->fields()) {
    if (equalsIgnoringCase(def.name, field)) return def.length;
  }
  return std::nullopt;
}

void DbaseDataSet::openEngine(Access access) {
  auto table = std::make_unique<dbase::DbaseTable>();
  if (repairListener_) {
    table->setRepairListener(
        [listener = repairListener_, path = tablePath()](const dbase::OpenRepair& repair) { listener(path, repair); });
  }
  guarded([&] { table->open(tablePath(), access, indexFileInUse_); });
  engine_ = std::move(table);
}

void DbaseDataSet::openStorage() {
  if (table_.empty()) throw DataSetError("No dBase table name set");
  openEngine(access_);
  std::vector<FieldInfo> fields;
  for (const auto& f : engine_->fields()) fields.push_back({f.name, kindOfType(f.type)});
  setFields(std::move(fields));
  try {
    applyOrder();
  } catch (...) {
    engine_.reset();
    throw;
  }
}

void DbaseDataSet::closeStorage() {
  range_.reset();
  if (!engine_) return;
  auto table = std::move(engine_);
  guarded([&] { table->close(); });
}

void DbaseDataSet::applyOrder() {
  guarded([&] {
    if (!indexName_.empty())
      engine_->setIndexName(indexName_);
    else if (!indexFieldNames_.empty())
      engine_->setIndexFieldNames(indexFieldNames_);
    else
      engine_->setIndexName("");
  });
  range_.reset();
}

void DbaseDataSet::setIndexName(const std::string& name) {
  if (isOpen()) checkBrowseMode();
  indexName_ = name;
  indexFieldNames_.clear();
  if (isOpen()) applyOrder();
}

std::string DbaseDataSet::indexName() const { return indexName_; }

void DbaseDataSet::setIndexFieldNames(const std::string& fieldList) {
  if (isOpen()) checkBrowseMode();
  indexFieldNames_ = fieldList;
  indexName_.clear();
  if (isOpen()) applyOrder();
}

std::vector<std::string> DbaseDataSet::indexFields() const {
  if (!isOpen()) return indexFieldNames_.empty() ? std::vector<std::string>{} : parseIndexFieldList(indexFieldNames_);
  return guarded([&] {
    std::vector<std::string> names;
    const std::string tag = engine_->indexName();
    if (tag.empty()) return names;
    for (const auto& def : engine_->indexDefs()) {
      if (!equalsIgnoringCase(def.name, tag)) continue;
      dbase::KeyExpression key(def.expression, engine_->header());
      for (int field : key.fieldsUsed()) names.push_back(engine_->fields()[static_cast<std::size_t>(field)].name);
    }
    return names;
  });
}

std::int64_t DbaseDataSet::recordCount() const {
  requireOpen();
  return guarded([&] { return static_cast<std::int64_t>(engine_->recordCount()); });
}

std::uint32_t DbaseDataSet::readRecordCountAgain() {
  requireOpen();
  checkBrowseMode();
  return guarded([&] {
    engine_->refresh();
    return engine_->physicalRecordCount();
  });
}

std::uint32_t DbaseDataSet::physicalRecordCount() const {
  requireOpen();
  return engine_->physicalRecordCount();
}

void DbaseDataSet::firstFrom(std::uint32_t recno) {
  checkBrowseMode();
  guarded([&] { engine_->firstFrom(recno); });
}

std::string DbaseDataSet::orderTag() const {
  requireOpen();
  return engine_->indexName();
}

bool DbaseDataSet::tagHoldsCurrent(const std::string& tag) {
  requireOpen();
  return guarded([&] { return engine_->tagHoldsCurrent(tag); });
}

bool DbaseDataSet::eof() const { return !isOpen() || !engine_ || engine_->eof() || engine_->recNo() == 0; }

FieldValue DbaseDataSet::storedValue(std::size_t field) const {
  const FieldInfo& info = fieldList()[field];
  return guarded([&]() -> FieldValue {
    if (engine_->isNull(info.name)) return std::nullopt;
    if (info.kind == FieldKind::Binary) return engine_->blob(info.name);
    return engine_->text(info.name);
  });
}

void DbaseDataSet::moveFirst() {
  guarded([&] { engine_->first(); });
}

void DbaseDataSet::moveNext() {
  guarded([&] { engine_->next(); });
}

void DbaseDataSet::rereadStorage() {
  guarded([&] {
    engine_->refresh();
    if (engine_->recNo() == 0 || engine_->isDeleted()) engine_->first();
  });
}

void DbaseDataSet::writeChange(const PendingChange& change) {
  dbase::DbaseTable& t = *engine_;
  guarded([&] {
    if (change.insert)
      t.append();
    else
      t.edit();
    try {
      for (std::size_t i : change.changedFields()) {
        const dbase::FieldDef& def = t.fields()[i];
        const FieldValue& v = change.values[i];
        if (!v)
          t.clear(def.name);
        else if (dbase::isMemoType(def.type) && (change.binary[i] || def.type != 'M'))
          t.setBlob(def.name, *v);
        else
          t.setText(def.name, *v);
      }
      t.post();
    } catch (...) {
      t.cancel();
      throw;
    }
  });
}

void DbaseDataSet::removeCurrent() {
  guarded([&] { engine_->deleteRecord(); });
}

void DbaseDataSet::setRange(const std::vector<std::string>& start, const std::vector<std::string>& end) {
  requireOpen();
  checkBrowseMode();
  guarded([&] { engine_->setRange(start, end); });
  range_.emplace(start, end);
}

void DbaseDataSet::clearRange() {
  if (!isOpen()) return;
  checkBrowseMode();
  guarded([&] { engine_->clearRange(); });
  range_.reset();
}

bool DbaseDataSet::findKey(const std::vector<std::string>& key) {
  requireOpen();
  checkBrowseMode();
  return guarded([&] { return engine_->findKey(key); });
}

void DbaseDataSet::deleteEveryRecord() {
  guarded([&] {
    engine_->clearRange();
    for (engine_->first(); !engine_->eof() && engine_->recNo() != 0;) engine_->deleteRecord();
  });
}

void DbaseDataSet::reopenShared() {
  engine_.reset();
  try {
    openEngine(access_);
  } catch (...) {
    close();  // the table could not be opened again: the data set is closed, not left without a cursor
    throw;
  }
}

void DbaseDataSet::emptyTable() {
  requireOpen();
  checkBrowseMode();
  const auto range = range_;
  if (access_ == Access::Exclusive) {
    guarded([&] { engine_->emptyTable(); });
  } else {
    if (access_ == Access::ReadOnly) throw DbaseDataSetError(ErrorCode::ReadOnly, "Cannot empty read-only " + describe());
    // The engine empties a table only when it is open exclusively; when someone else has it open, the
    // records are deleted one by one.
    guarded([&] { engine_->close(); });
    bool emptied = false;
    try {
      engine_.reset();
      openEngine(Access::Exclusive);
      guarded([&] { engine_->emptyTable(); });
      emptied = true;
    } catch (const DbaseDataSetError& e) {
      if (!busy(e.code())) {
        reopenShared();
        applyOrder();
        throw;
      }
    }
    reopenShared();
    if (!emptied) deleteEveryRecord();
  }
  applyOrder();
  if (range) {
    guarded([&] { engine_->setRange(range->first, range->second); });
    range_ = range;
  }
}

}  // namespace harvelo::db
