#include "harvelo/import/import_settings.h"

#include "common/ini/ini_file.h"

namespace harvelo::import {

namespace keys = jobfile::keys;
using jobfile::read;

namespace {

// The keys that [CSV] and [Excel] share under the same names.
struct SharedKeys {
  std::string_view section;
  const jobfile::BoolKey& buero;
  const jobfile::BoolKey& mobil;
  const jobfile::BoolKey& alternativ;
  const jobfile::BoolKey& privat;
  const jobfile::StringKey& kopfnummer;
  const jobfile::StringKey& akz;
};

ColumnMap ReadColumnMap(const IniFile& ini, const SharedKeys& k) {
  ColumnMap map;
  for (std::size_t i = 0; i < kMappedFieldCount; ++i) {
    map.columns[i] = read(ini, keys::importColumnKey(k.section, keys::kImportColumnKeys[i]));
  }
  map.phones = {{
      {"BUERO", "BUERO_NR", read(ini, k.buero)},
      {"MOBIL", "MOBIL_NR", read(ini, k.mobil)},
      {"ALTERNATIV", "ALTERN_NR", read(ini, k.alternativ)},
      {"PRIVAT", "PRIVAT_NR", read(ini, k.privat)},
  }};
  map.phoneSettings.kopfnummer = read(ini, k.kopfnummer);
  map.phoneSettings.akz = read(ini, k.akz);
  return map;
}

}  // namespace

const PhoneField* ColumnMap::phoneField(std::string_view field) const {
  for (const PhoneField& phone : phones) {
    if (phone.field == field) return &phone;
  }
  return nullptr;
}

bool CsvActive(const IniFile& ini) { return read(ini, keys::CSV::aktiv); }
bool ExcelActive(const IniFile& ini) { return read(ini, keys::Excel::aktiv); }

CsvSettings ReadCsvSettings(const IniFile& ini) {
  CsvSettings s;
  s.map = ReadColumnMap(ini, {keys::CSV::kSection, keys::CSV::kanonisch_buero, keys::CSV::kanonisch_mobil,
                                   keys::CSV::kanonisch_alternativ, keys::CSV::kanonisch_privat,
                                   keys::CSV::kopfnummer, keys::CSV::AKZ});
  s.path = read(ini, keys::CSV::pfad);
  s.startLine = read(ini, keys::CSV::start_zeile);
  s.count = read(ini, keys::CSV::count);
  s.delimiter = read(ini, keys::CSV::delimiter);
  s.textMarker = read(ini, keys::CSV::textmarker);
  s.map.phoneSettings.area = read(ini, keys::CSV::AREA);
  s.map.phoneSettings.lkz = read(ini, keys::CSV::LKZ);
  return s;
}

ExcelSettings ReadExcelSettings(const IniFile& ini) {
  ExcelSettings s;
  s.map = ReadColumnMap(ini, {keys::Excel::kSection, keys::Excel::kanonisch_buero, keys::Excel::kanonisch_mobil,
                                   keys::Excel::kanonisch_alternativ, keys::Excel::kanonisch_privat,
                                   keys::Excel::kopfnummer, keys::Excel::AKZ});
  s.path = read(ini, keys::Excel::pfad);
  s.sheet = read(ini, keys::Excel::sheet);
  s.startRow = read(ini, keys::Excel::start_zeile);
  return s;
}

}  // namespace harvelo::import
