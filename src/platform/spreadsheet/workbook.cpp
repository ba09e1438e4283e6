#include "platform/spreadsheet/workbook.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/spreadsheet/xls_workbook.h"
#include "platform/spreadsheet/xlsx_workbook.h"

namespace harvelo::spreadsheet {

namespace {

// Folds ASCII letters and the UTF-8 encoded Latin-1 capitals (U+00C0..U+00DE without U+00D7) to lower case.
std::string foldSheetName(std::string_view name) {
  std::string folded(name);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    auto c = static_cast<unsigned char>(folded[i]);
    if (c < 0x80) {
      folded[i] = static_cast<char>(std::tolower(c));
    } else if (c == 0xC3 && i + 1 < folded.size()) {
      auto next = static_cast<unsigned char>(folded[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) folded[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  return folded;
}

}  // namespace

bool sameSheetName(std::string_view a, std::string_view b) { return foldSheetName(a) == foldSheetName(b); }

std::string cellName(long row, long column) {
  std::string letters;
  for (long c = column; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

void checkCellPosition(long row, long column) {
  if (row < 1 || row > kMaxRows) {
    throw SpreadsheetError("row " + std::to_string(row) + " is outside a worksheet (1 to " + std::to_string(kMaxRows) + ")");
  }
  if (column < 1 || column > kMaxColumns) {
    throw SpreadsheetError("column " + std::to_string(column) + " is outside a worksheet (1 to " +
                           std::to_string(kMaxColumns) + ")");
  }
}

std::unique_ptr<Workbook> openWorkbookReadOnly(const std::filesystem::path& path, const ReaderLimits& limits) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SpreadsheetError(path.string() + " cannot be opened: " + std::strerror(errno));
  std::array<unsigned char, 8> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  const auto got = static_cast<std::size_t>(in.gcount());
  in.close();
  static constexpr std::array<unsigned char, 4> kZip = {'P', 'K', 3, 4};
  static constexpr std::array<unsigned char, 4> kEmptyZip = {'P', 'K', 5, 6};
  static constexpr std::array<unsigned char, 8> kCompoundFile = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (got >= 4 && (std::equal(kZip.begin(), kZip.end(), head.begin()) ||
                   std::equal(kEmptyZip.begin(), kEmptyZip.end(), head.begin()))) {
    return XlsxWorkbook::openFile(path, limits);
  }
  if (got == 8 && std::equal(kCompoundFile.begin(), kCompoundFile.end(), head.begin())) {
    return std::make_unique<XlsWorkbook>(path);
  }
  throw SpreadsheetError(path.string() + " is not an Excel workbook (.xlsx or .xls)");
}

}  // namespace harvelo::spreadsheet
