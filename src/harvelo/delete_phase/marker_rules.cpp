#include "harvelo/delete_phase/marker_rules.h"

#include "db/dataset/field_list.h"
#include "db/dataset/sql_identifiers.h"
#include "harvelo/delete_phase/delete_phase.h"

namespace harvelo::deletephase {

bool MarkerContainsValue(const db::FieldValue& marker) {
  return marker && marker->find(kMarkerValue) != std::string::npos;
}

bool InTableScope(bool hasSourceNameField, const db::FieldValue& value, const std::string& sourceName) {
  if (!hasSourceNameField) return true;
  return db::asciiUpper(value.value_or("")) == db::asciiUpper(sourceName);
}

SqlMarkerStatements::SqlMarkerStatements(std::string table, std::string markerField, std::string sourceNameField,
                                         std::string sourceName, Placeholders placeholders)
    : table_(std::move(table)),
      marker_(std::move(markerField)),
      sourceField_(std::move(sourceNameField)),
      sourceName_(std::move(sourceName)),
      placeholders_(placeholders) {
  db::requireTableName(table_, "[Ziel] TableName");
  db::requireColumnName(marker_, "[Ziel] Merkerfeld");
  if (!sourceField_.empty()) db::requireColumnName(sourceField_, "[Ziel] Quellenfeld");
}

std::string SqlMarkerStatements::bind(BoundStatement& s, std::string value) const {
  s.params.push_back(std::move(value));
  return placeholders_ == Placeholders::QuestionMark ? "?" : "$" + std::to_string(s.params.size());
}

std::string SqlMarkerStatements::unseenCondition(BoundStatement& s) const {
  return marker_ + " not like " + bind(s, std::string(kMarkerValue) + "%");
}

std::string SqlMarkerStatements::seenCondition(BoundStatement& s) const {
  return marker_ + " = " + bind(s, kMarkerValue);
}

std::string SqlMarkerStatements::scope(BoundStatement& s) const {
  if (sourceField_.empty()) return {};
  return " and upper(" + sourceField_ + ") = upper(" + bind(s, sourceName_) + ")";
}

BoundStatement SqlMarkerStatements::DeleteUnseen() const {
  BoundStatement s;
  s.sql = "delete from " + table_ + " where " + unseenCondition(s);
  s.sql += scope(s);
  return s;
}

BoundStatement SqlMarkerStatements::ResetSeen() const {
  BoundStatement s;
  s.sql = "update " + table_ + " set " + marker_ + " = " + bind(s, "");
  s.sql += " where " + seenCondition(s);
  s.sql += scope(s);
  return s;
}

BoundStatement SqlMarkerStatements::selectIds(const std::string& idField, bool seen) const {
  db::requireColumnName(idField, "[Ziel] ID");
  BoundStatement s;
  s.sql = "select " + idField + " from " + table_ + " where " + (seen ? seenCondition(s) : unseenCondition(s));
  s.sql += scope(s);
  return s;
}

std::string SqlMarkerStatements::idsParameter(BoundStatement& s, const std::string& idField) const {
  db::requireColumnName(idField, "[Ziel] ID");
  return idField + " = any(" + bind(s, "{}") + ")";
}

BoundStatement SqlMarkerStatements::SelectUnseenIds(const std::string& idField) const {
  return selectIds(idField, false);
}

BoundStatement SqlMarkerStatements::SelectSeenIds(const std::string& idField) const { return selectIds(idField, true); }

BoundStatement SqlMarkerStatements::DeleteUnseenAmong(const std::string& idField) const {
  BoundStatement s;
  s.sql = "delete from " + table_ + " where " + idsParameter(s, idField);
  std::string condition = unseenCondition(s);  // binds before the scope
  condition += scope(s);
  s.sql += " and " + recheck(condition);
  return s;
}

BoundStatement SqlMarkerStatements::ResetSeenAmong(const std::string& idField) const {
  BoundStatement s;
  s.sql = "update " + table_ + " set " + marker_ + " = ";
  // $1 stays the identifiers: the empty text follows them.
  const std::string ids = idsParameter(s, idField);
  s.sql += bind(s, "") + " where " + ids;
  std::string condition = seenCondition(s);  // binds before the scope
  condition += scope(s);
  s.sql += " and " + recheck(condition);
  return s;
}

std::string SqlMarkerStatements::recheck(const std::string& condition) {
  return "(" + condition + ") is true";
}

}  // namespace harvelo::deletephase
