// libFuzzer target for the reading side of the table tool's ASCII import: the first two bytes choose the
// delimiters, the qualifier and two column breaks, the rest is the text file. Every line is cut delimited
// and at fixed widths, and every field is classified and read as a date in the three orders.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/fuzz/fuzz_files.h"
#include "platform/dbase/dbase_error.h"
#include "tablekeeper/ascii_import/model/delimited_fields.h"
#include "tablekeeper/ascii_import/model/fixed_width_fields.h"
#include "tablekeeper/ascii_import/model/result_table.h"
#include "tablekeeper/ascii_import/model/text_lines.h"
#include "tablekeeper/ascii_import/model/value_classes.h"

using namespace harvelo::tablekeeper;

namespace {

void lookAt(std::string_view field) {
  ClassifyValue(field);
  for (const char* order : {"D/M/Y", "M/D/Y", "Y/M/D"}) ImportDate(std::string(field), order, 2026);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t choice = data[0], breaks = data[1];
  DelimiterSettings delimited;
  delimited.tab = choice & 1;
  delimited.semicolon = choice & 2;
  delimited.comma = choice & 4;
  delimited.blank = choice & 8;
  delimited.other = choice & 16;
  delimited.otherChar = "|";
  delimited.ignoreConsecutive = choice & 32;
  delimited.qualifier = choice & 64 ? "'" : (choice & 128 ? "" : "\"");
  FieldBreaks fixed;
  fixed.add(2 + (breaks & 15));
  fixed.add(2 + (breaks >> 4) * 3);
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto file = harvelo::fuzz::workFolder() / "import.txt";
  harvelo::fuzz::writePart(file, &text);
  try {
    TextLines lines = readTextLines(file);
    lines.groupRecords(delimited.qualifier);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      for (const auto& field : SplitDelimitedLine(delimited, lines[i])) lookAt(field);
      for (const auto& field : SplitFixedLine(fixed, lines[i])) lookAt(field);
      characterCount(lines[i]);
    }
  } catch (const harvelo::dbase::DbaseError&) {
  }
  return 0;
}
