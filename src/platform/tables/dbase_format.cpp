#include "platform/tables/dbase_format.h"

#include <utility>

#include "platform/dbase/dbase_error.h"
#include "platform/dbase/dbase_table.h"
#include "platform/dbase/key_expression.h"
#include "platform/dbase/table_files.h"
#include "platform/dbase/table_operations.h"
#include "platform/tables/engine_calls.h"
#include "platform/tables/table_error.h"

namespace harvelo::tables {

namespace fs = std::filesystem;

namespace {

using detail::engine;
using detail::engineAccess;

FieldInfo describeField(const dbase::FieldDef& def) {
  FieldInfo info;
  info.name = def.name;
  switch (def.type) {
    case 'C': info.type = FieldType::String; break;
    case 'N':
    case 'F': info.type = FieldType::Float; break;
    case 'D': info.type = FieldType::Date; break;
    case 'L': info.type = FieldType::Boolean; break;
    case 'M': info.type = FieldType::Memo; break;
    case 'B': info.type = FieldType::Blob; break;
    case 'G': info.type = FieldType::DbaseOle; break;
    case 'P': info.type = FieldType::Graphic; break;
    default: info.type = FieldType::Unknown; break;
  }
  info.size = def.length;
  if (def.type == 'N' || def.type == 'F') info.decimals = def.decimals;
  return info;
}

class DbaseCursor : public Table {
 public:
  DbaseCursor(const fs::path& file, Access access, const OpenOptions& options) : access_(access) {
    engine([&] { table_.open(file, engineAccess(access), options.useIndexes); });
    for (const auto& def : table_.fields()) fields_.push_back(describeField(def));
  }
  ~DbaseCursor() override {
    try {
      table_.close();
    } catch (...) {
    }
  }

  void close() override {
    engine([&] { table_.close(); });
  }
  const fs::path& path() const override { return table_.path(); }
  std::string typeName() const override { return "DBASE"; }
  int level() const override { return table_.level(); }
  Access access() const override { return access_; }
  bool indexesInUse() const override { return table_.hasIndexFile() || !table_.header().productionIndex; }
  std::optional<OpenRepair> repairedOnOpen() const override {
    const auto& repair = table_.repairedOnOpen();
    if (!repair) return std::nullopt;
    return OpenRepair{repair->droppedRecords, repair->keptRecords, repair->indexesRebuilt};
  }

  const std::vector<FieldInfo>& fields() const override { return fields_; }
  std::vector<IndexInfo> indexes() const override {
    return engine([&] {
      std::vector<IndexInfo> out;
      for (const auto& def : table_.storedIndexDefs()) {
        IndexInfo info;
        info.name = def.name;
        info.expression = def.expression;
        const dbase::KeyExpression key(def.expression, table_.header());
        for (int field : key.fieldsUsed())
          info.fields.push_back(table_.fields()[static_cast<std::size_t>(field)].name);
        out.push_back(std::move(info));
      }
      return out;
    });
  }

  void setIndexName(const std::string& name) override {
    engine([&] { table_.setIndexName(name); });
  }
  std::string indexName() const override { return table_.indexName(); }

  void first() override {
    engine([&] { table_.first(); });
  }
  void next() override {
    engine([&] { table_.next(); });
  }
  void prior() override {
    engine([&] { table_.prior(); });
  }
  void last() override {
    engine([&] { table_.last(); });
  }
  void moveBy(int distance) override {
    engine([&] { table_.moveBy(distance); });
  }
  bool bof() const override { return table_.bof(); }
  bool eof() const override { return table_.eof(); }
  std::uint32_t recordCount() override {
    return engine([&] { return table_.recordCount(); });
  }
  std::optional<std::uint32_t> knownRecordCount() override { return table_.knownRecordCount(); }
  std::uint32_t recordCountBound() override { return table_.physicalRecordCount(); }
  bool countOnward(std::uint32_t records) override {
    return engine([&] { return table_.countOnward(records); });
  }
  std::uint32_t recordNumber() override { return table_.recNo(); }
  std::optional<Bookmark> bookmark() const override {
    if (table_.recNo() == 0) return std::nullopt;
    return table_.recNo();
  }
  bool gotoBookmark(Bookmark mark) override {
    if (mark == 0 || mark > UINT32_MAX) return false;
    return engine([&] { return table_.gotoRecord(static_cast<std::uint32_t>(mark)); });
  }
  bool moveToPosition(std::uint32_t position) override {
    return engine([&] { return table_.gotoPosition(position); });
  }

  std::string text(std::size_t field) const override {
    return engine([&] { return table_.text(name(field)); });
  }
  bool isNull(std::size_t field) const override {
    return engine([&] { return table_.isNull(name(field)); });
  }

  EditState state() const override {
    switch (table_.state()) {
      case dbase::CursorState::Edit: return EditState::Edit;
      case dbase::CursorState::Insert: return EditState::Insert;
      case dbase::CursorState::Browse: break;
    }
    return EditState::Browse;
  }
  void edit() override {
    engine([&] { table_.edit(); });
  }
  void append() override {
    engine([&] { table_.append(); });
  }
  void setText(std::size_t field, const std::string& value) override {
    engine([&] {
      if (fields_.at(field).binary())
        table_.setBlob(name(field), value);
      else
        table_.setText(name(field), value);
    });
  }
  void setNull(std::size_t field) override {
    engine([&] { table_.clear(name(field)); });
  }
  void post() override {
    engine([&] { table_.post(); });
  }
  void cancel() override {
    engine([&] { table_.cancel(); });
  }
  void deleteRecord() override {
    engine([&] { table_.deleteRecord(); });
  }

  void pack(const Progress& progress) override {
    engine([&] { table_.pack(progress); });
  }
  void regenerateIndexes(const Progress& progress) override {
    engine([&] { table_.regenerateIndexes(progress); });
  }
  void emptyTable(const Progress& progress) override {
    engine([&] {
      table_.emptyTable(progress);
      table_.first();
    });
  }
  void flush() override {
    engine([&] { table_.flush(); });
  }
  void refresh() override {
    engine([&] { table_.refresh(); });
  }
  void copyTo(const fs::path& target) override {
    engine([&] { dbase::copyTable(table_, target, false); });
  }

 private:
  const std::string& name(std::size_t field) const { return table_.fields().at(field).name; }

  // The engine's cursor is used through const reads that still move file positions; it is ours alone.
  mutable dbase::DbaseTable table_;
  Access access_;
  std::vector<FieldInfo> fields_;
};

}  // namespace

std::unique_ptr<Table> DbaseFormat::open(const fs::path& file, Access access, const OpenOptions& options) const {
  return std::make_unique<DbaseCursor>(file, access, options);
}

std::vector<fs::path> DbaseFormat::family(const fs::path& file) const { return dbase::existingFamily(file); }

void DbaseFormat::copyTable(const fs::path& source, const fs::path& target, bool overwrite) const {
  engine([&] { dbase::copyTable(source, target, overwrite); });
}

void DbaseFormat::renameTable(const fs::path& source, const fs::path& target) const {
  engine([&] { dbase::renameTable(source, target); });
}

void DbaseFormat::deleteTable(const fs::path& file) const {
  engine([&] { dbase::deleteTable(file); });
}

const TableFormat& dbaseFormat() {
  static const DbaseFormat format;
  return format;
}

}  // namespace harvelo::tables
