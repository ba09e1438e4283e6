#pragma once
// The marker tests of the delete phase and the statements of SQL destinations.
#include <string>
#include <vector>

#include "db/dataset/dataset.h"

namespace harvelo::deletephase {

// TurboDB and dBase: a record counts as seen when its marker contains the marker value anywhere.
bool MarkerContainsValue(const db::FieldValue& marker);

// TurboDB and dBase: a record is in scope when there is no source-name field, or when its value
// upper-cased equals the source name upper-cased (ASCII letters).
bool InTableScope(bool hasSourceNameField, const db::FieldValue& value, const std::string& sourceName);

// A statement with its values, bound in order.
struct BoundStatement {
  std::string sql;
  std::vector<std::string> params;
};

enum class Placeholders { QuestionMark, Numbered };  // ODBC "?", PostgreSQL "$1", "$2", ...

// The statements of the delete phase on an SQL destination. The names are checked by the identifier rules
// (InvalidIdentifierError naming the job-file key) and used unquoted; the marker pattern, the empty text,
// the marker value and the source name are parameters. The scope condition
// " and upper(<Q>) = upper(<source name>)" is added when a source-name field is set.
class SqlMarkerStatements {
 public:
  SqlMarkerStatements(std::string table, std::string markerField, std::string sourceNameField,
                      std::string sourceName, Placeholders placeholders);

  // "delete from <T> where <M> not like 'nicht_l%'" + scope.
  BoundStatement DeleteUnseen() const;
  // "update <T> set <M> = '' where <M> = 'nicht_l'" + scope.
  BoundStatement ResetSeen() const;
  // "delete from <T> where <ID> in (select <ID> from <T> where <M> not like 'nicht_l%'" + scope +
  // " limit <n>)".
  BoundStatement DeleteUnseenBatch(const std::string& idField, int limit) const;
  // "update <T> set <M> = '' where <ID> in (select <ID> from <T> where <M> = 'nicht_l'" + scope +
  // " limit <n>)".
  BoundStatement ResetSeenBatch(const std::string& idField, int limit) const;

 private:
  std::string table_, marker_, sourceField_, sourceName_;
  Placeholders placeholders_;

  // Appends a value and returns its mark.
  std::string bind(BoundStatement& s, std::string value) const;
  std::string unseenCondition(BoundStatement& s) const;
  std::string seenCondition(BoundStatement& s) const;
  std::string scope(BoundStatement& s) const;
};

}  // namespace harvelo::deletephase
