#pragma once
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/spreadsheet/cell_styles.h"
#include "platform/spreadsheet/shared_strings.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsx_package.h"
#include "platform/spreadsheet/zip_archive.h"

namespace harvelo::spreadsheet {

class XlsxWorksheet;

// What every worksheet of an .xlsx workbook reads besides its own part.
struct XlsxWorkbookParts {
  std::unique_ptr<ZipArchive> archive;
  XlsxPackage package;
  SharedStrings sharedStrings;
  CellStyles styles;
};

class XlsxWorkbook : public Workbook {
 public:
  static std::unique_ptr<XlsxWorkbook> openFile(const std::filesystem::path& path, const ReaderLimits& limits = {});
  // The bytes must outlive the workbook.
  static std::unique_ptr<XlsxWorkbook> openMemory(const void* data, std::size_t size, const std::string& label,
                                                  const ReaderLimits& limits = {});
  ~XlsxWorkbook() override;

  std::vector<std::string> sheetNames() const override;
  Worksheet& worksheet(std::string_view name) override;
  void close() override;

 private:
  explicit XlsxWorkbook(std::unique_ptr<ZipArchive> archive);
  const XlsxWorkbookParts& parts() const;

  std::unique_ptr<XlsxWorkbookParts> parts_;
  std::map<std::size_t, std::unique_ptr<XlsxWorksheet>> worksheets_;  // by index in the package's sheet list
};

}  // namespace harvelo::spreadsheet
