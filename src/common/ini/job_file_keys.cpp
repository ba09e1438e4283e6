#include "common/ini/job_file_keys.h"

#include "common/ini/ini_value_rules.h"
#include "common/cipher/stored_password.h"
#include "common/text/utf8.h"

namespace harvelo::jobfile {
namespace {

std::string cutToLength(std::string value, std::size_t maxLength) {
  if (maxLength == 0) return value;
  return std::string(text::firstCharacters(value, maxLength));
}

}  // namespace

std::string numberedKeyName(std::string_view prefix, int number) { return std::string(prefix) + std::to_string(number); }

IntKey keys::importColumnKey(std::string_view section, std::string_view column) {
  return IntKey{section, column, column == "NAME" ? 1 : -1};
}

std::string read(const IniFile& ini, const StringKey& key) {
  std::string value = ini.readString(key.section, key.key, key.programDefault);
  if (key.emptyGivesDefault && value.empty()) value = key.programDefault;
  return cutToLength(std::move(value), key.maxLength);
}

int read(const IniFile& ini, const IntKey& key) { return ini.readInteger(key.section, key.key, key.programDefault); }

bool read(const IniFile& ini, const BoolKey& key) { return ini.readBool(key.section, key.key, key.programDefault); }

std::string read(const IniFile& ini, const StringListKey& key, int number) {
  return cutToLength(ini.readString(key.section, numberedKeyName(key.prefix, number), key.programDefault),
                     key.maxLength);
}

bool read(const IniFile& ini, const BoolListKey& key, int number) {
  return ini.readBool(key.section, numberedKeyName(key.prefix, number), key.programDefault);
}

std::vector<std::string> readList(const IniFile& ini, const StringListKey& key, int first, int count) {
  std::vector<std::string> values;
  for (int n = first; n < first + count; ++n) {
    std::string value = read(ini, key, n);
    if (key.skipEmpty && value.empty()) continue;
    values.push_back(std::move(value));
  }
  return values;
}

std::string readStoredPassword(const IniFile& ini, const PasswordKey& key) {
  return ini.readString(key.section, key.key, "");
}

std::string readPassword(const IniFile& ini, const PasswordKey& key) {
  const std::string stored = readStoredPassword(ini, key);
  return key.withMarker ? DecryptStoredPassword(stored) : DecryptLdsPassword(stored);
}

std::filesystem::path sourceQueryFile(const IniFile& ini, const std::filesystem::path& programFolder) {
  const auto& key = keys::Quelle::sql;
  if (!ini.valueExists(key.section, key.key)) return programFolder / key.programDefault;
  return ini.readString(key.section, key.key, "");
}

void write(IniFile& ini, const StringKey& key, std::string_view value) { ini.writeString(key.section, key.key, value); }

void write(IniFile& ini, const IntKey& key, int value) { ini.writeInteger(key.section, key.key, value); }

void write(IniFile& ini, const BoolKey& key, bool value) { ini.writeBool(key.section, key.key, value); }

void write(IniFile& ini, const StringListKey& key, int number, std::string_view value) {
  ini.writeString(key.section, numberedKeyName(key.prefix, number), value);
}

void write(IniFile& ini, const BoolListKey& key, int number, bool value) {
  ini.writeBool(key.section, numberedKeyName(key.prefix, number), value);
}

void writePassword(IniFile& ini, const PasswordKey& key, std::string_view password) {
  ini.writeString(key.section, key.key,
                  key.withMarker ? EncryptStoredPassword(password) : EncryptLdsPassword(password));
}

}  // namespace harvelo::jobfile
