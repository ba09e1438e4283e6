#pragma once
// The structure of an .xlsx package: where the workbook part is, its sheets and the parts they live in,
// and the shared-string and style parts.
#include <optional>
#include <string>
#include <vector>

#include "platform/spreadsheet/zip_archive.h"

namespace harvelo::spreadsheet {

struct XlsxSheetEntry {
  std::string name;
  std::string partName;  // empty when the relationship is missing
  bool isWorksheet = false;  // false for chart and dialog sheets
};

struct XlsxPackage {
  std::string workbookPart;
  std::vector<XlsxSheetEntry> sheets;  // in workbook order
  std::optional<std::string> sharedStringsPart;
  std::optional<std::string> stylesPart;
  bool date1904 = false;
};

// Reads _rels/.rels, the workbook part and its relationships. Throws SpreadsheetError when the package
// is not a workbook.
XlsxPackage readXlsxPackage(const ZipArchive& archive);

// A relationship target resolved against the folder of the part it belongs to ("xl/workbook.xml" +
// "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"; "/xl/x.xml" is taken from the package root).
std::string resolvePartName(const std::string& sourcePart, const std::string& target);

}  // namespace harvelo::spreadsheet
