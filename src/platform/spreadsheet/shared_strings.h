#pragma once
// The shared-string table of an .xlsx workbook, kept as one block of text with end offsets.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/zip_archive.h"

namespace harvelo::spreadsheet {

class SharedStrings {
 public:
  SharedStrings() = default;
  // Reads the part (held in memory within the archive's maxHeldPartBytes).
  SharedStrings(const ZipArchive& archive, const std::string& partName);

  std::size_t size() const { return ends_.size(); }
  // Throws SpreadsheetError for an index past the table.
  std::string_view at(std::uint64_t index) const;

 private:
  std::string text_;
  std::vector<std::uint32_t> ends_;  // held parts stay far below 4 GiB
};

}  // namespace harvelo::spreadsheet
