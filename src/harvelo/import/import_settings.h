#pragma once
// The [CSV] and [Excel] settings of one import, read from the job file when the import starts.
#include <array>
#include <string>

#include "common/ini/job_file_keys.h"
#include "harvelo/import/phone_rules.h"

namespace harvelo {
class IniFile;
}

namespace harvelo::import {

inline constexpr std::size_t kMappedFieldCount = jobfile::keys::kImportColumnKeys.size();

// One of the four phone fields with its KPX field and the flag that switches its rule on.
struct PhoneField {
  std::string_view field;     // BUERO, MOBIL, ALTERNATIV, PRIVAT
  std::string_view kpxField;  // BUERO_NR, MOBIL_NR, ALTERN_NR, PRIVAT_NR
  bool canonical = false;     // kanonisch_<...>
};

// What both imports read: the column of every staging field (counted from 1; below 1: not imported, NAME
// always), the four phone rules and their settings.
struct ColumnMap {
  std::array<int, kMappedFieldCount> columns{};  // in the order of kImportColumnKeys
  std::array<PhoneField, 4> phones{};
  PhoneRuleSettings phoneSettings;

  // The phone field entry of a staging field, or nullptr.
  const PhoneField* phoneField(std::string_view field) const;
};

struct CsvSettings {
  std::string path;
  int startLine = 1;
  int count = 1;
  std::string delimiter;
  std::string textMarker;
  ColumnMap map;
};

struct ExcelSettings {
  std::string path;
  std::string sheet;
  int startRow = 1;
  ColumnMap map;
};

bool CsvActive(const IniFile& ini);
bool ExcelActive(const IniFile& ini);
CsvSettings ReadCsvSettings(const IniFile& ini);
ExcelSettings ReadExcelSettings(const IniFile& ini);

}  // namespace harvelo::import
