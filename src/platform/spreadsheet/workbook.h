#pragma once
// Excel workbooks opened read-only: a worksheet by name, the text of a cell by row and column.
// .xlsx workbooks are read with our own reader (libzip and expat), .xls workbooks with libfreexl; which
// one is taken is decided by the file's content, not its name. Cell texts follow docs/spreadsheet.md.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/reader_limits.h"

namespace harvelo::spreadsheet {

inline constexpr long kMaxRows = 1048576;
inline constexpr long kMaxColumns = 16384;

class Worksheet {
 public:
  virtual ~Worksheet() = default;
  virtual const std::string& name() const = 0;
  // Text of the cell in row and column (both counted from 1; column A is 1); "" for an empty cell.
  // Throws SpreadsheetError for a position outside 1..kMaxRows / 1..kMaxColumns and for a cell that cannot
  // be read (an error value, a shared string past the table, a damaged part, ...). Reading rows in rising
  // order is fastest; going back re-reads the sheet from its start.
  virtual std::string cellText(long row, long column) = 0;
};

class Workbook {
 public:
  virtual ~Workbook() = default;
  virtual std::vector<std::string> sheetNames() const = 0;
  // The worksheet of that name, compared without regard to case (ASCII and Latin-1 letters). Throws
  // SpreadsheetError when the workbook has none, or the sheet of that name is no worksheet. The worksheet
  // lives until close().
  virtual Worksheet& worksheet(std::string_view name) = 0;
  // Releases the file; worksheets obtained before are gone.
  virtual void close() = 0;
};

// Throws SpreadsheetError naming the file when it cannot be opened or is not an Excel workbook.
std::unique_ptr<Workbook> openWorkbookReadOnly(const std::filesystem::path& path, const ReaderLimits& limits = {});

// True when two sheet names are equal without regard to case (ASCII and the Latin-1 letters).
bool sameSheetName(std::string_view a, std::string_view b);

// "B7" for row 7, column 2: the position as Excel names it, for messages.
std::string cellName(long row, long column);

// Throws SpreadsheetError when row or column lies outside the sheet.
void checkCellPosition(long row, long column);

}  // namespace harvelo::spreadsheet
