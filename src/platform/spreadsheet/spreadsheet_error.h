#pragma once
#include <stdexcept>
#include <string>

namespace harvelo::spreadsheet {

// Failure to open or read a workbook; the message names the file, part or cell and what was wrong.
class SpreadsheetError : public std::runtime_error {
 public:
  explicit SpreadsheetError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace harvelo::spreadsheet
