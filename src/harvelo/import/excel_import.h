#pragma once
// The Excel import: the worksheet [Excel] sheet of the workbook [Excel] pfad, row by row from
// [Excel] start_zeile; after the start row, each row is imported while its cell in column [Excel] CONTINUE
// is not empty. [Excel] CONTINUE is written back as it was read (a missing key as 1); a value that is no
// whole number ends the import before anything is read or written, with an error naming key and value.
#include <string>

#include "harvelo/import/import_context.h"
#include "harvelo/import/import_outcome.h"
#include "platform/spreadsheet/workbook.h"

namespace harvelo::import {

// Cell texts of one worksheet, trimmed of blanks and control characters.
class ExcelCells {
 public:
  explicit ExcelCells(spreadsheet::Worksheet& sheet) : sheet_(sheet) {}

  static bool InsideSheet(long row, long column);
  // A position outside the sheet fails with a plain error naming it (the record fails); a cell that cannot be
  // read is an ImportReadError.
  std::string Text(long row, long column);
  // The cell that decides whether the next row is read: every failure is an ImportReadError.
  std::string ContinueText(long row, long column);

 private:
  spreadsheet::Worksheet& sheet_;
};

// Reads every cell the import will read (the mapped columns of each row and the CONTINUE cells) once,
// without writing anything. Throws ImportReadError for the first cell that cannot be read.
void CheckExcelRows(ExcelCells& cells, const ColumnMap& map, long startRow, long continueColumn);

// Runs the Excel import of Button1Click.
ImportOutcome ImportExcel(ImportContext& context);

}  // namespace harvelo::import
