#include "platform/tables/table.h"

#include "common/text/ascii_case.h"
#include "platform/tables/dbase_format.h"
#include "platform/tables/paradox_format.h"
#include "platform/tables/table_error.h"

namespace harvelo::tables {

bool FieldInfo::binary() const {
  switch (type) {
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::ParadoxOle:
    case FieldType::DbaseOle:
    case FieldType::TypedBinary: return true;
    default: return false;
  }
}

int Table::fieldIndex(const std::string& name) const {
  const auto& list = fields();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (text::equalsIgnoringAsciiCase(list[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> Table::indexNames() const {
  std::vector<std::string> names;
  for (const auto& index : indexes())
    if (!index.name.empty()) names.push_back(index.name);
  return names;
}

void Table::copyTo(const std::filesystem::path& target) {
  flush();
  const TableFormat* format = formatFor(path());
  if (!format) throw TableError(code::kUnsupported, "Not a dBase or Paradox table: " + path().string());
  format->copyTable(path(), target, false);
}

const TableFormat* formatFor(const std::filesystem::path& file) {
  std::string extension = text::asciiLower(file.extension().string());
  if (extension == ".dbf") return &dbaseFormat();
  if (extension == ".db") return &paradoxFormat();
  return nullptr;
}

std::unique_ptr<Table> openTable(const std::filesystem::path& file, Access access, const OpenOptions& options) {
  const TableFormat* format = formatFor(file);
  if (!format) throw TableError(code::kUnsupported, "Not a dBase or Paradox table: " + file.string());
  return format->open(file, access, options);
}

}  // namespace harvelo::tables
