#include "platform/spreadsheet/xls_workbook.h"

#include <freexl.h>

#include "platform/number_text/number_text.h"
#include "platform/spreadsheet/spreadsheet_error.h"

namespace harvelo::spreadsheet {

namespace {

std::string freexlErrorText(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND: return "the file does not exist or cannot be opened";
    case FREEXL_INSUFFICIENT_MEMORY: return "out of memory";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE: return "the compound file header is damaged";
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR: return "the file is damaged or truncated";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "the file holds no workbook";
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX: return "the shared string table is damaged";
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER: return "the text uses a character set that cannot be read";
    case FREEXL_CRAFTED_FILE: return "the file is severely damaged (possibly crafted)";
    default: return "libfreexl error " + std::to_string(code);
  }
}

// "2026-12-14" -> "14.12.2026"; texts of any other shape are returned as they are.
std::string germanDate(const std::string& iso) {
  if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-') return iso;
  return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4) + iso.substr(10);
}

}  // namespace

class XlsWorkbook::Sheet : public Worksheet {
 public:
  Sheet(const XlsWorkbook& workbook, unsigned short index, std::string name)
      : workbook_(workbook), index_(index), name_(std::move(name)) {}

  const std::string& name() const override { return name_; }

  std::string cellText(long row, long column) override {
    checkCellPosition(row, column);
    const void* handle = workbook_.handle();
    select(handle);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) fail(row, column, "cannot be read");
    if (row > static_cast<long>(rows) || column > static_cast<long>(columns)) return {};
    FreeXL_CellValue value;
    const int result = freexl_get_cell_value(handle, static_cast<unsigned int>(row - 1),
                                             static_cast<unsigned short>(column - 1), &value);
    if (result != FREEXL_OK) fail(row, column, "cannot be read: " + freexlErrorText(result));
    switch (value.type) {
      case FREEXL_CELL_INT: return std::to_string(value.value.int_value);
      case FREEXL_CELL_DOUBLE: return numberToText(value.value.double_value);
      case FREEXL_CELL_TEXT:
      case FREEXL_CELL_SST_TEXT: return value.value.text_value ? value.value.text_value : "";
      case FREEXL_CELL_DATE:
      case FREEXL_CELL_DATETIME: return germanDate(value.value.text_value ? value.value.text_value : "");
      case FREEXL_CELL_TIME: return value.value.text_value ? value.value.text_value : "";
      default: return {};
    }
  }

 private:
  void select(const void* handle) const {
    const int result = freexl_select_active_worksheet(handle, index_);
    if (result != FREEXL_OK) {
      throw SpreadsheetError(workbook_.label_ + ": sheet \"" + name_ + "\" cannot be selected: " + freexlErrorText(result));
    }
  }
  [[noreturn]] void fail(long row, long column, const std::string& what) const {
    throw SpreadsheetError("cell " + cellName(row, column) + " of sheet \"" + name_ + "\" " + what);
  }

  const XlsWorkbook& workbook_;
  unsigned short index_;
  std::string name_;
};

XlsWorkbook::XlsWorkbook(const std::filesystem::path& path) : label_(path.string()) {
  const int result = freexl_open(path.c_str(), &handle_);
  if (result != FREEXL_OK) {
    if (handle_ != nullptr) freexl_close(handle_);
    throw SpreadsheetError(label_ + " is not a readable .xls workbook: " + freexlErrorText(result));
  }
  unsigned int protection = 0;
  unsigned int count = 0;
  if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK &&
      protection == FREEXL_BIFF_OBFUSCATED) {
    freexl_close(handle_);
    throw SpreadsheetError(label_ + " is password-protected");
  }
  if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
  for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) != FREEXL_OK) name = nullptr;
    names_.emplace_back(name ? name : "");
  }
}

XlsWorkbook::~XlsWorkbook() { close(); }

const void* XlsWorkbook::handle() const {
  if (handle_ == nullptr) throw SpreadsheetError("the workbook has been closed");
  return handle_;
}

std::vector<std::string> XlsWorkbook::sheetNames() const {
  handle();
  return names_;
}

Worksheet& XlsWorkbook::worksheet(std::string_view name) {
  handle();
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (!sameSheetName(names_[i], name)) continue;
    auto& sheet = sheets_[static_cast<unsigned short>(i)];
    if (!sheet) sheet = std::make_unique<Sheet>(*this, static_cast<unsigned short>(i), names_[i]);
    return *sheet;
  }
  throw SpreadsheetError(label_ + " has no worksheet \"" + std::string(name) + "\"");
}

void XlsWorkbook::close() {
  sheets_.clear();
  if (handle_ != nullptr) freexl_close(handle_);
  handle_ = nullptr;
}

}  // namespace harvelo::spreadsheet
