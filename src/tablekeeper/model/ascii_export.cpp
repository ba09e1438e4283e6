/*
 * Writes the open table as text. exportLine builds one line from text values; writeAsciiExport
 * walks the table from its first record and writes a header of field names, one line per record,
 * and a closing empty line.
 */
#include "tablekeeper/model/ascii_export.h"

#include "common/files/atomic_file.h"
#include "common/files/file_owner.h"

namespace harvelo::tablekeeper {

namespace fs = std::filesystem;

std::string exportLine(const std::vector<std::string>& values, const AsciiExportFormat& format) {
  const char* quote = format.quote ? "\"" : "";
  // Quotes are doubled only in quoted CSV: with csv and quote on, a"b is written as "a""b".
  const bool doubleQuotes = format.quote && format.csv;
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += format.csv ? ',' : '\t';
    line += quote;
    if (doubleQuotes) {
      for (char c : values[i]) {
        line += c;
        if (c == '"') line += '"';
      }
    } else {
      line += values[i];
    }
    line += quote;
  }
  return line;
}

std::size_t writeAsciiExport(tables::Table& table, const AsciiExportFormat& format, const fs::path& file) {
  AtomicFileWriter out(file, modeForNewFile());
  const std::size_t fields = table.fields().size();
  std::vector<std::string> values;
  for (const auto& field : table.fields()) values.push_back(field.name);
  out.write(exportLine(values, format) + "\r\n");
  std::size_t records = 0;
  for (table.first(); !table.eof(); table.next()) {
    values.clear();
    for (std::size_t field = 0; field < fields; ++field) values.push_back(table.text(field));
    out.write(exportLine(values, format) + "\r\n");
    ++records;
  }
  out.write("\r\n");
  // The commit comes after the final empty line, so the target is replaced only by a complete
  // file.
  out.commit();
  return records;
}

}  // namespace harvelo::tablekeeper
