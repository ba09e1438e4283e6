#include "platform/spreadsheet/xlsx_workbook.h"

#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/spreadsheet/xlsx_worksheet.h"

namespace harvelo::spreadsheet {

XlsxWorkbook::XlsxWorkbook(std::unique_ptr<ZipArchive> archive) : parts_(std::make_unique<XlsxWorkbookParts>()) {
  parts_->archive = std::move(archive);
  const ZipArchive& zip = *parts_->archive;
  parts_->package = readXlsxPackage(zip);
  if (parts_->package.sharedStringsPart && zip.hasPart(*parts_->package.sharedStringsPart)) {
    parts_->sharedStrings = SharedStrings(zip, *parts_->package.sharedStringsPart);
  }
  if (parts_->package.stylesPart && zip.hasPart(*parts_->package.stylesPart)) {
    parts_->styles = CellStyles(zip, *parts_->package.stylesPart);
  }
}

XlsxWorkbook::~XlsxWorkbook() = default;

std::unique_ptr<XlsxWorkbook> XlsxWorkbook::openFile(const std::filesystem::path& path, const ReaderLimits& limits) {
  return std::unique_ptr<XlsxWorkbook>(new XlsxWorkbook(ZipArchive::openFile(path, limits)));
}

std::unique_ptr<XlsxWorkbook> XlsxWorkbook::openMemory(const void* data, std::size_t size, const std::string& label,
                                                       const ReaderLimits& limits) {
  return std::unique_ptr<XlsxWorkbook>(new XlsxWorkbook(ZipArchive::openMemory(data, size, label, limits)));
}

const XlsxWorkbookParts& XlsxWorkbook::parts() const {
  if (!parts_) throw SpreadsheetError("the workbook has been closed");
  return *parts_;
}

std::vector<std::string> XlsxWorkbook::sheetNames() const {
  std::vector<std::string> names;
  for (const auto& sheet : parts().package.sheets) names.push_back(sheet.name);
  return names;
}

Worksheet& XlsxWorkbook::worksheet(std::string_view name) {
  const auto& sheets = parts().package.sheets;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    if (!sameSheetName(sheets[i].name, name)) continue;
    if (!sheets[i].isWorksheet || sheets[i].partName.empty()) {
      throw SpreadsheetError(parts_->archive->label() + ": sheet \"" + sheets[i].name + "\" is not a worksheet");
    }
    auto& sheet = worksheets_[i];
    if (!sheet) sheet = std::make_unique<XlsxWorksheet>(*parts_, sheets[i].name, sheets[i].partName);
    return *sheet;
  }
  throw SpreadsheetError(parts().archive->label() + " has no worksheet \"" + std::string(name) + "\"");
}

void XlsxWorkbook::close() {
  worksheets_.clear();
  parts_.reset();
}

}  // namespace harvelo::spreadsheet
