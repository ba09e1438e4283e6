#include "harvelo/phonebook_tables/dbase_phonebook.h"

#include <stdexcept>
#include <string>

#include "common/text/ascii_case.h"
#include "harvelo/phonebook_tables/table_layouts.h"
#include "platform/dbase/table_operations.h"

namespace harvelo::phonebook {
namespace {

constexpr int kMaxCharacterWidth = 254;

dbase::FieldDef fieldOf(const ColumnDefinition& column) {
  dbase::FieldDef field;
  field.name = column.name == "sourcefield" ? "SOURCEFLD" : text::asciiUpper(column.name);
  if (column.type.starts_with("varchar(")) {
    field.type = 'C';
    field.length = std::min(kMaxCharacterWidth, std::stoi(column.type.substr(8)));
  } else if (column.type.starts_with("bool")) {
    field.type = 'L';
    field.length = 1;
  } else if (column.type == "text") {
    field.type = 'M';
    field.length = 10;
  } else if (column.type == "bytea") {
    field.type = 'B';
    field.length = 10;
  } else {
    throw std::logic_error("no dBase field type for the column type " + column.type);
  }
  return field;
}

}  // namespace

std::vector<dbase::FieldDef> dbasePhoneBookFields() {
  std::vector<dbase::FieldDef> fields;
  for (const ColumnDefinition& column : phoneBookLayout().columns) fields.push_back(fieldOf(column));
  return fields;
}

std::vector<dbase::IndexDef> dbasePhoneBookIndexes() {
  std::vector<dbase::IndexDef> tags = {{"ID", "ID", "", false, false}, {"NAME", "NAME+VORNAME", "", false, false}};
  for (const char* number : {"BUERO_NR", "MOBIL_NR", "ALTERN_NR", "PRIVAT_NR"}) {
    tags.push_back({number, number, "", false, false});
  }
  return tags;
}

void createDbasePhoneBook(const std::filesystem::path& dbf) {
  dbase::CreateOptions options;
  options.level = 4;
  options.codePage = "CP1252";
  dbase::createTable(dbf, dbasePhoneBookFields(), dbasePhoneBookIndexes(), options);
}

}  // namespace harvelo::phonebook
