/*
 * Builds the structure view's grid from a table's fields and indexes, then turns that grid into
 * fixed-width print lines. A field gets "*" when any index lists it, and names are compared after
 * ASCII upper-casing. printLines reads fieldCount and indexesRow from the grid to choose the name
 * column's width and to find the bold heading line, so both must match the rows that
 * describeStructure laid out.
 */
#include "tablekeeper/model/structure_listing.h"

#include <set>

#include "common/text/ascii_case.h"
#include "common/text/utf8.h"

namespace harvelo::tablekeeper {

using tables::FieldType;

namespace {

// The piece of a line: the text followed by `blanks` blanks, cut to `width` characters.
std::string piece(const std::string& text, int blanks, int width) {
  // Widths count characters rather than bytes, so a letter such as "ä" takes one place; text that
  // is not valid UTF-8 becomes only blanks. Example: piece("Name", 98, 15) gives "Name" followed
  // by 11 blanks.
  std::u32string chars;
  if (!text::decodeUtf8(text, chars)) chars.clear();
  chars.append(static_cast<std::size_t>(blanks), U' ');
  if (chars.size() > static_cast<std::size_t>(width)) chars.resize(static_cast<std::size_t>(width));
  std::string out;
  for (char32_t c : chars) text::appendUtf8(out, c);
  return out;
}

}  // namespace

std::string typeText(FieldType type) {
  switch (type) {
    case FieldType::Unknown: return "Unbekannt";
    case FieldType::String: return "Zeichen";
    case FieldType::SmallInt: return "SmallInt";
    case FieldType::Integer: return "Numerisch";
    case FieldType::Word: return "Word";
    case FieldType::Boolean: return "Logisch";
    case FieldType::Float: return "Fließkomma";
    case FieldType::Currency: return "Währung";
    case FieldType::Bcd: return "BCD";
    case FieldType::Date: return "Datum";
    case FieldType::Time: return "Zeit";
    case FieldType::DateTime: return "DatumZeit";
    case FieldType::Bytes: return "Bytes";
    case FieldType::VarBytes: return "VarBytes";
    case FieldType::Blob: return "Blob";
    case FieldType::Memo: return "Memo";
    case FieldType::Graphic: return "Graphic";
    // These types get an empty type text, so their type column stays blank in both the grid and
    // the printout.
    case FieldType::AutoIncrement:
    case FieldType::FormattedMemo:
    case FieldType::ParadoxOle:
    case FieldType::DbaseOle:
    case FieldType::TypedBinary: return {};
  }
  return {};
}

StructureGrid emptyStructure() {
  StructureGrid grid;
  grid.rows.push_back({"", "Name", "Typ", "Länge", "Schlüssel"});
  return grid;
}

StructureGrid describeStructure(const std::vector<tables::FieldInfo>& fields,
                                const std::vector<tables::IndexInfo>& indexes) {
  StructureGrid grid = emptyStructure();
  // Index field names are upper-cased here, and each field name is upper-cased at lookup, so
  // "Kdnr" in an index marks the field "KDNR".
  std::set<std::string> keyed;
  for (const auto& index : indexes)
    for (const auto& f : index.fields) keyed.insert(text::asciiUpper(f));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& f = fields[i];
    // A number field's length with its decimals: "20,2" (20 digits, 2 after the point), "20" without.
    std::string length = std::to_string(f.size);
    // Only Float fields show decimals: a Float of size 20 with 2 decimals gives "20,2", and with 0
    // decimals gives "20".
    if (f.type == FieldType::Float && f.decimals > 0) length += "," + std::to_string(f.decimals);
    grid.rows.push_back(
        {std::to_string(i + 1), f.name, typeText(f.type), length, keyed.count(text::asciiUpper(f.name)) ? "*" : ""});
  }
  grid.fieldCount = static_cast<int>(fields.size());
  grid.rows.push_back({});
  grid.rows.push_back({});
  // The heading's row index is the current size, taken before the push. Example: with 3 fields,
  // row 0 is the header, rows 1 to 3 are the fields, rows 4 and 5 are empty, and the heading is
  // row 6.
  grid.indexesRow = static_cast<int>(grid.rows.size());
  grid.rows.push_back({"", "Gefundene Indexe", "", "", ""});
  for (const auto& index : indexes)
    if (!index.name.empty()) grid.rows.push_back({"", index.name, "", "", ""});
  return grid;
}

StructureGrid describeStructure(const tables::Table& table) {
  return describeStructure(table.fields(), table.indexes());
}

std::vector<PrintLine> printLines(const StructureGrid& grid) {
  std::vector<PrintLine> lines;
  for (std::size_t r = 0; r < grid.rows.size(); ++r) {
    const auto& row = grid.rows[r];
    // The > 0 test keeps the header row 0 from counting as the heading when indexesRow is still 0,
    // as in emptyStructure().
    const bool heading = grid.indexesRow > 0 && static_cast<int>(r) == grid.indexesRow;
    // The header and field rows (r <= fieldCount) cut the name to 15 characters. Index names and
    // the empty rows after the fields allow 80.
    const int nameWidth = static_cast<int>(r) <= grid.fieldCount ? 15 : 80;
    PrintLine line;
    line.indexesHeading = heading;
    if (heading)
      line.text = std::string("Gefundene Indexe");
    else
      line.text = piece(row[0], 5, 5) + piece(row[1], 98, nameWidth);
    // Each row ends with three pieces of 10, 10 and 4 blanks cut to 15, 10 and 10. On the heading
    // line these pieces come from empty cells, so "Gefundene Indexe" is followed by 24 blanks.
    line.text += piece(row[2], 10, 15) + piece(row[3], 10, 10) + piece(row[4], 4, 10);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string pageHeading(const std::string& tableName, const std::string& date, int page) {
  return tableName + "    Datum: " + date + ", Seite: " + std::to_string(page);
}

}  // namespace harvelo::tablekeeper
