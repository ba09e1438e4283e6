#include "platform/tables/paradox_format.h"

#include "platform/paradox/paradox_files.h"
#include "platform/paradox/paradox_table.h"
#include "platform/tables/engine_calls.h"
#include "platform/tables/table_error.h"

namespace harvelo::tables {

namespace fs = std::filesystem;
using paradox::ParadoxField;

namespace {

using detail::engine;
using detail::engineAccess;

[[noreturn]] void unsupported(const std::string& what, const fs::path& file) {
  throw TableError(code::kUnsupported, "Not supported: " + what + " (Paradox table " + file.string() + ")");
}

FieldInfo describeField(const ParadoxField& f) {
  FieldInfo info;
  info.name = f.name;
  using T = paradox::FieldType;
  switch (f.type) {
    case T::Alpha: info.type = FieldType::String; info.size = f.length; break;
    case T::Date: info.type = FieldType::Date; break;
    case T::Short: info.type = FieldType::SmallInt; break;
    case T::Long: info.type = FieldType::Integer; break;
    case T::Currency: info.type = FieldType::Currency; break;
    case T::Number: info.type = FieldType::Float; break;
    case T::Logical: info.type = FieldType::Boolean; break;
    case T::Memo: info.type = FieldType::Memo; info.size = f.length - 10; break;
    case T::Blob: info.type = FieldType::Blob; info.size = f.length - 10; break;
    case T::FormattedMemo: info.type = FieldType::FormattedMemo; info.size = f.length - 10; break;
    case T::Ole: info.type = FieldType::ParadoxOle; info.size = f.length - 10; break;
    case T::Graphic: info.type = FieldType::Graphic; info.size = f.length - 10; break;
    case T::Time: info.type = FieldType::Time; break;
    case T::Timestamp: info.type = FieldType::DateTime; break;
    case T::AutoIncrement: info.type = FieldType::AutoIncrement; break;
    case T::Bcd: info.type = FieldType::Bcd; info.size = f.decimals; info.decimals = f.decimals; break;
    case T::Bytes: info.type = FieldType::Bytes; info.size = f.length; break;
  }
  return info;
}

class ParadoxCursor : public Table {
 public:
  ParadoxCursor(const fs::path& file, Access access) : access_(access) {
    engine([&] { table_.open(file, engineAccess(access)); });
    for (const auto& f : table_.fields()) fields_.push_back(describeField(f));
  }
  ~ParadoxCursor() override {
    try {
      table_.close();
    } catch (...) {
    }
  }

  void close() override {
    engine([&] { table_.close(); });
  }
  const fs::path& path() const override { return table_.path(); }
  std::string typeName() const override { return "PARADOX"; }
  int level() const override { return table_.level(); }
  Access access() const override { return access_; }
  bool indexesInUse() const override { return true; }

  const std::vector<FieldInfo>& fields() const override { return fields_; }
  std::vector<IndexInfo> indexes() const override {
    std::vector<IndexInfo> out;
    if (table_.keyFieldCount() > 0) {
      IndexInfo primary;
      primary.primary = true;
      for (int i = 0; i < table_.keyFieldCount(); ++i) primary.fields.push_back(table_.fields()[static_cast<std::size_t>(i)].name);
      out.push_back(std::move(primary));
    }
    for (const auto& secondary : table_.secondaryIndexes()) {
      IndexInfo info;
      info.name = secondary.name;
      for (int f : secondary.fields) info.fields.push_back(table_.fields()[static_cast<std::size_t>(f)].name);
      out.push_back(std::move(info));
    }
    return out;
  }

  void setIndexName(const std::string& name) override {
    if (!name.empty()) {
      for (const auto& secondary : table_.secondaryIndexes())
        if (secondary.name == name) unsupported("ordering by the secondary index " + name, path());
      throw TableError(code::kNoSuchIndex, "Index not found: " + name + " in " + path().string());
    }
    engine([&] { table_.first(); });
  }
  std::string indexName() const override { return {}; }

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
  std::uint32_t recordCount() override { return table_.recordCount(); }
  std::uint32_t recordNumber() override { return table_.recNo(); }
  std::optional<Bookmark> bookmark() const override {
    if (table_.recNo() == 0) return std::nullopt;
    return table_.recNo();
  }
  bool gotoBookmark(Bookmark mark) override {
    if (mark == 0 || mark > UINT32_MAX) return false;
    return engine([&] { return table_.moveTo(static_cast<std::uint32_t>(mark - 1)); });
  }
  bool moveToPosition(std::uint32_t position) override {
    return engine([&] { return table_.moveTo(position); });
  }

  std::string text(std::size_t field) const override {
    return engine([&] { return table_.text(name(field)); });
  }
  bool isNull(std::size_t field) const override {
    return engine([&] { return table_.isNull(name(field)); });
  }
  std::optional<std::string> unreadableValue(std::size_t field) const override {
    return engine([&] { return table_.unreadableValue(name(field)); });
  }

  EditState state() const override {
    return table_.state() == dbase::CursorState::Insert ? EditState::Insert : EditState::Browse;
  }
  void edit() override { unsupported("changing a record", path()); }
  void append() override {
    engine([&] { table_.append(); });
  }
  void setText(std::size_t field, const std::string& value) override {
    engine([&] { table_.setValue(name(field), value); });
  }
  void setNull(std::size_t field) override {
    engine([&] { table_.setValue(name(field), std::nullopt); });
  }
  void post() override {
    engine([&] { table_.post(); });
  }
  void cancel() override {
    engine([&] { table_.cancel(); });
  }
  void deleteRecord() override { unsupported("deleting a record", path()); }

  void pack(const Progress&) override { unsupported("packing", path()); }
  void regenerateIndexes(const Progress& progress) override {
    engine([&] { table_.regeneratePrimaryIndex(progress); });
  }
  void emptyTable(const Progress& progress) override {
    engine([&] { table_.emptyTable(progress); });
  }
  void flush() override {
    engine([&] { table_.flush(); });
  }
  void refresh() override {
    engine([&] { table_.refresh(); });
  }

 private:
  const std::string& name(std::size_t field) const { return table_.fields().at(field).name; }

  mutable paradox::ParadoxTable table_;
  Access access_;
  std::vector<FieldInfo> fields_;
};

}  // namespace

std::unique_ptr<Table> ParadoxFormat::open(const fs::path& file, Access access, const OpenOptions&) const {
  return std::make_unique<ParadoxCursor>(file, access);
}

std::vector<fs::path> ParadoxFormat::family(const fs::path& file) const { return paradox::existingParadoxFamily(file); }

void ParadoxFormat::copyTable(const fs::path& source, const fs::path& target, bool overwrite) const {
  engine([&] { paradox::copyParadoxTable(source, target, overwrite); });
}

void ParadoxFormat::renameTable(const fs::path& source, const fs::path& target) const {
  engine([&] { paradox::renameParadoxTable(source, target); });
}

void ParadoxFormat::deleteTable(const fs::path& file) const {
  engine([&] { paradox::deleteParadoxTable(file); });
}

const TableFormat& paradoxFormat() {
  static const ParadoxFormat format;
  return format;
}

}  // namespace harvelo::tables
