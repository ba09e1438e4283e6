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
  // The batches of a PostgreSQL destination. The row identifiers of the rows to work on are read once
  // ("select <ID> from <T> where <condition>" + scope) and the rows are changed in groups: $1 of the group
  // statement is the group's identifiers as an array, and the statement checks the condition again, as
  // "(<condition>) is true": the server then finds a group's rows by their identifiers only. The bare
  // condition would let it search by an index on the marker column when its statistics (taken before
  // this run set the markers, or none at all on a new table) make that look narrower, and every group
  // would walk all the marked rows.
  // Unseen rows: "select <ID> from <T> where <M> not like 'nicht_l%'" + scope.
  BoundStatement SelectUnseenIds(const std::string& idField) const;
  // "delete from <T> where <ID> = any($1) and (<M> not like 'nicht_l%'" + scope + ") is true".
  BoundStatement DeleteUnseenAmong(const std::string& idField) const;
  // Seen rows: "select <ID> from <T> where <M> = 'nicht_l'" + scope.
  BoundStatement SelectSeenIds(const std::string& idField) const;
  // "update <T> set <M> = '' where <ID> = any($1) and (<M> = 'nicht_l'" + scope + ") is true".
  BoundStatement ResetSeenAmong(const std::string& idField) const;

 private:
  std::string table_, marker_, sourceField_, sourceName_;
  Placeholders placeholders_;

  // Appends a value and returns its mark.
  std::string bind(BoundStatement& s, std::string value) const;
  std::string unseenCondition(BoundStatement& s) const;
  std::string seenCondition(BoundStatement& s) const;
  std::string scope(BoundStatement& s) const;
  // "select <ID> from <T> where " + the condition + scope.
  BoundStatement selectIds(const std::string& idField, bool seen) const;
  // The condition of a group statement, checked on the rows found by their identifiers.
  static std::string recheck(const std::string& condition);
  // $1: the identifiers, a parameter the caller fills per group.
  std::string idsParameter(BoundStatement& s, const std::string& idField) const;
};

}  // namespace harvelo::deletephase
