#pragma once
// Which cell styles (cellXfs entries) of an .xlsx workbook show numbers as dates or times, and how.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/spreadsheet/date_format.h"
#include "platform/spreadsheet/zip_archive.h"

namespace harvelo::spreadsheet {

class CellStyles {
 public:
  CellStyles() = default;
  CellStyles(const ZipArchive& archive, const std::string& partName);

  // The date format of the style with that index, or nullptr for a style that shows plain numbers
  // (and for an index the workbook does not define).
  const DateFormat* dateFormat(std::uint64_t styleIndex) const;

 private:
  std::vector<std::shared_ptr<const DateFormat>> byStyle_;
};

}  // namespace harvelo::spreadsheet
