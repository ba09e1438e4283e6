#pragma once
// The ASCII export: the open table, in its current order, written as a text file. Line 1 holds the names of
// the table's fields in the table's order, then one line per record with the field values as text; every name and value is
// enclosed in the quote text, joined by the separator and ended by CR LF; one empty line ends the file.
// The quoted CSV form is CSV as other programs read it: a double quote inside a value is doubled, and a line
// break inside a value stays inside its quotes. The TAB form and the unquoted forms write separators, quotes
// and line breaks inside a value as they are.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tables/table.h"

namespace harvelo::tablekeeper {

struct AsciiExportFormat {
  bool csv = false;    // "," between values; TAB otherwise
  bool quote = false;  // every value between double quotes
};

// One line without its line end.
std::string exportLine(const std::vector<std::string>& values, const AsciiExportFormat& format);

// Writes the table (from its first record to its end, where it is left) into `file`, replacing it: the text
// goes to a temporary file beside it, which replaces the file when complete (writeFileAtomically). A symbolic
// link is followed: the file it points to is replaced, the link stays. A file written over keeps its owner,
// group and permissions (where this process may set them); a new file gets 0666 less the umask. Every field of
// the table is written. Throws FileError naming the file when it cannot be written. Returns the number of
// records written.
std::size_t writeAsciiExport(tables::Table& table, const AsciiExportFormat& format, const std::filesystem::path& file);

}  // namespace harvelo::tablekeeper
