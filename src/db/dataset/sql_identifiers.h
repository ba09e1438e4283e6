#pragma once
// Rules for the table, column and index-field names that come from job files and go into SQL text.
// Names are used unquoted everywhere, so a mixed-case name means the same (case-folded) table in every
// statement, its creation included:
//   column name:       [A-Za-z_][A-Za-z0-9_]*
//   table name:        a column name, optionally with one schema prefix ("schema.table")
//   index field list:  column names separated by "," or ";" (blanks around them allowed)
#include <string>
#include <string_view>
#include <vector>

#include "db/dataset/dataset.h"

namespace harvelo::db {

class InvalidIdentifierError : public DataSetError {
 public:
  using DataSetError::DataSetError;
};

bool isValidColumnName(std::string_view name);
bool isValidTableName(std::string_view name);

// Return the name unchanged, or throw InvalidIdentifierError naming it and `what` ("table name",
// "key field", ...).
const std::string& requireTableName(const std::string& name, std::string_view what = "table name");
const std::string& requireColumnName(const std::string& name, std::string_view what = "field name");

// The names of an index field list, trimmed; throws InvalidIdentifierError for an empty list, an empty
// entry or an invalid name.
std::vector<std::string> parseIndexFieldList(std::string_view list, std::string_view what = "index field list");

// The table part of a table name without its schema prefix.
std::string_view tableWithoutSchema(std::string_view tableName);

// "name" with inner double quotes doubled: for names read from a database's own catalog.
std::string quoteIdentifier(const std::string& name);

// Joins names with ", " (for column lists in statements).
std::string joinNames(const std::vector<std::string>& names, std::string_view separator = ", ");

}  // namespace harvelo::db
