#include "db/dataset/sql_identifiers.h"

namespace harvelo::db {
namespace {

bool isStartChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isStartChar(c) || (c >= '0' && c <= '9'); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void refuse(std::string_view name, std::string_view what, std::string_view rule) {
  throw InvalidIdentifierError("Invalid " + std::string(what) + " \"" + std::string(name) + "\": " +
                               std::string(rule));
}

constexpr std::string_view kColumnRule =
    "only letters A-Z, digits and \"_\" are allowed, and it must not begin with a digit";
constexpr std::string_view kTableRule =
    "only letters A-Z, digits and \"_\" are allowed, it must not begin with a digit, and at most one "
    "schema prefix (schema.table) may precede it";

}  // namespace

bool isValidColumnName(std::string_view name) {
  if (name.empty() || !isStartChar(name.front())) return false;
  for (char c : name)
    if (!isNameChar(c)) return false;
  return true;
}

bool isValidTableName(std::string_view name) {
  auto dot = name.find('.');
  if (dot == std::string_view::npos) return isValidColumnName(name);
  return isValidColumnName(name.substr(0, dot)) && isValidColumnName(name.substr(dot + 1));
}

const std::string& requireTableName(const std::string& name, std::string_view what) {
  if (!isValidTableName(name)) refuse(name, what, kTableRule);
  return name;
}

const std::string& requireColumnName(const std::string& name, std::string_view what) {
  if (!isValidColumnName(name)) refuse(name, what, kColumnRule);
  return name;
}

std::vector<std::string> parseIndexFieldList(std::string_view list, std::string_view what) {
  std::vector<std::string> names;
  if (trim(list).empty()) refuse(list, what, "it is empty");
  std::size_t start = 0;
  while (true) {
    std::size_t sep = list.find_first_of(",;", start);
    std::string_view part = trim(list.substr(start, sep == std::string_view::npos ? sep : sep - start));
    if (!isValidColumnName(part))
      refuse(list, what, "field names separated by \",\" or \";\" are expected; " + std::string(kColumnRule));
    names.emplace_back(part);
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }
  return names;
}

std::string_view tableWithoutSchema(std::string_view tableName) {
  auto dot = tableName.find('.');
  return dot == std::string_view::npos ? tableName : tableName.substr(dot + 1);
}

std::string quoteIdentifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string joinNames(const std::vector<std::string>& names, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += separator;
    out += names[i];
  }
  return out;
}

}  // namespace harvelo::db
