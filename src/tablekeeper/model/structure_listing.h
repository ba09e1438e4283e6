#pragma once
// The structure view's grid and its printout: a header row, one row per field (number, name, type text, size
// with a number field's decimals as "20,2", "*" when the field is part of an index), two empty rows, the row "Gefundene
// Indexe" and one row per index name. The printout turns every row into a line of fixed pieces.
#include <array>
#include <string>
#include <vector>

#include "platform/tables/table.h"

namespace harvelo::tablekeeper {

using StructureRow = std::array<std::string, 5>;

struct StructureGrid {
  std::vector<StructureRow> rows;  // F + I + 4 rows
  int fieldCount = 0;
  int indexesRow = 0;  // the row of "Gefundene Indexe"
};

// The type text the view shows for a field type (empty for the types it has no text for).
std::string typeText(tables::FieldType type);

// Only the header row (no table).
StructureGrid emptyStructure();
StructureGrid describeStructure(const std::vector<tables::FieldInfo>& fields,
                                const std::vector<tables::IndexInfo>& indexes);
StructureGrid describeStructure(const tables::Table& table);

// One printed line of a grid row, and whether it is the bold "Gefundene Indexe" line.
struct PrintLine {
  std::string text;
  bool indexesHeading = false;
};
std::vector<PrintLine> printLines(const StructureGrid& grid);

// The page heading: table name, "    Datum: ", the date, ", Seite: " and the page number.
std::string pageHeading(const std::string& tableName, const std::string& date, int page);

}  // namespace harvelo::tablekeeper
