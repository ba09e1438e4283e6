// libFuzzer target: arbitrary bytes as an .xlsx workbook. Every failure must be a SpreadsheetError.
#include <cstddef>
#include <cstdint>

#include "spreadsheet_error.h"
#include "xlsx_workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harvelo::spreadsheet;
  ReaderLimits limits;
  limits.maxHeldPartBytes = 8u << 20;
  limits.maxSheetBytes = 32u << 20;
  limits.ratioFreeBytes = 1u << 20;
  try {
    auto workbook = XlsxWorkbook::openMemory(data, size, "fuzz.xlsx", limits);
    for (const auto& name : workbook->sheetNames()) {
      try {
        Worksheet& sheet = workbook->worksheet(name);
        for (long row = 1; row <= 40; ++row) {
          for (long column = 1; column <= 8; ++column) {
            try {
              sheet.cellText(row, column);
            } catch (const SpreadsheetError&) {
            }
          }
        }
        sheet.cellText(1, 1);  // going back starts the stream again
      } catch (const SpreadsheetError&) {
      }
    }
    workbook->close();
  } catch (const SpreadsheetError&) {
  }
  return 0;
}
