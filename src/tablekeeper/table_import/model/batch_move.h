#pragma once
// The batch move of the table-to-table import: appends every record of a source table to a destination
// table through mapping lines "DEST=SOURCE". Values travel as text (bytes for binary fields) and are
// converted by the destination's engine. A record whose value the destination cannot take, or whose key the
// destination already holds, is skipped and counted; the records appended before a failure stay. A source
// value the source's engine cannot represent (tables::Table::unreadableValue) arrives as NULL and is counted.
// A value the destination stores other than it came (a text cut to its field's width, a number rounded to
// its field's decimals) is stored so, and counted with its record, field and both forms.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/tables/table.h"

namespace harvelo::tablekeeper {

struct BatchMoveResult {
  std::uint32_t appended = 0;
  std::uint32_t skipped = 0;
  std::vector<std::string> problems;  // the first few reasons, for the user
  std::uint32_t unreadable = 0;       // source values that could not be read and were taken as NULL
  std::uint32_t cut = 0;              // values of appended records stored cut or rounded
};

// Throws tables::TableError (InvalidParameter naming the line) for a mapping line that is malformed or names
// a field the table does not have, and for a source that is the destination itself; engine errors of
// reading the source or writing the destination end the move.
BatchMoveResult BatchMoveAppend(tables::Table& source, tables::Table& destination,
                                const std::vector<std::string>& mapping, const tables::Progress& progress = {});

}  // namespace harvelo::tablekeeper
