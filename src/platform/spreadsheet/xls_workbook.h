#pragma once
// .xls (BIFF) workbooks read with libfreexl.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/spreadsheet/workbook.h"

namespace harvelo::spreadsheet {

class XlsWorkbook : public Workbook {
 public:
  // Throws SpreadsheetError when libfreexl cannot read the file or it is password-protected.
  explicit XlsWorkbook(const std::filesystem::path& path);
  ~XlsWorkbook() override;
  XlsWorkbook(const XlsWorkbook&) = delete;
  XlsWorkbook& operator=(const XlsWorkbook&) = delete;

  std::vector<std::string> sheetNames() const override;
  Worksheet& worksheet(std::string_view name) override;
  void close() override;

 private:
  class Sheet;
  const void* handle() const;

  std::string label_;
  const void* handle_ = nullptr;
  std::vector<std::string> names_;
  std::map<unsigned short, std::unique_ptr<Sheet>> sheets_;
};

}  // namespace harvelo::spreadsheet
