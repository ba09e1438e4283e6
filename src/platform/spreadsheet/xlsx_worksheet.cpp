#include "platform/spreadsheet/xlsx_worksheet.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "platform/number_text/number_text.h"
#include "platform/spreadsheet/rich_text.h"
#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/spreadsheet/xlsx_workbook.h"

namespace harvelo::spreadsheet {

namespace {

// Parses a cell reference such as "AB12". False when it is not one.
bool parseCellReference(std::string_view reference, long& row, long& column) {
  std::size_t i = 0;
  long letters = 0;
  while (i < reference.size() && std::isalpha(static_cast<unsigned char>(reference[i]))) {
    letters = letters * 26 + (std::toupper(static_cast<unsigned char>(reference[i])) - 'A' + 1);
    if (letters > kMaxColumns) return false;
    ++i;
  }
  long digits = 0;
  const auto [end, error] = std::from_chars(reference.data() + i, reference.data() + reference.size(), digits);
  if (i == 0 || error != std::errc() || end != reference.data() + reference.size()) return false;
  row = digits;
  column = letters;
  return row >= 1 && row <= kMaxRows;
}

template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

XlsxWorksheet::CellType cellTypeOf(const char* attribute, const std::string& where) {
  const std::string_view type = attribute == nullptr ? "n" : attribute;
  if (type == "n") return XlsxWorksheet::CellType::Number;
  if (type == "s") return XlsxWorksheet::CellType::SharedString;
  if (type == "inlineStr") return XlsxWorksheet::CellType::InlineString;
  if (type == "str") return XlsxWorksheet::CellType::FormulaString;
  if (type == "b") return XlsxWorksheet::CellType::Boolean;
  if (type == "e") return XlsxWorksheet::CellType::Error;
  if (type == "d") return XlsxWorksheet::CellType::IsoDate;
  throw SpreadsheetError(where + ": unknown cell type \"" + std::string(type) + "\"");
}

}  // namespace

// Collects the cells of <sheetData> row by row and pauses the stream after each row.
class XlsxWorksheet::RowReader : public XmlHandler {
 public:
  // Excel keeps at most 32767 characters in a cell; with escapes that stays below this many bytes.
  static constexpr std::size_t kMaxCellBytes = 256 * 1024;

  RowReader(std::string partName, std::uint64_t maxRowBytes)
      : partName_(std::move(partName)), maxRowBytes_(maxRowBytes) {}

  void attach(XmlStream* stream) { stream_ = stream; }
  Row& completed() { return completed_; }
  bool takeRowReady() { return std::exchange(rowReady_, false); }

  void startElement(std::string_view name, const char** attributes) override {
    if (!inSheetData_) {
      inSheetData_ = name == "sheetData";
      return;
    }
    if (inCell_) {
      if (name == "v") inValue_ = true;
      else if (name == "is") inInline_ = true;
      else if (inInline_) inlineText_.startElement(name);
      return;
    }
    if (name == "row") {
      startRow(xmlAttribute(attributes, "r"));
    } else if (name == "c" && inRow_) {
      startCell(xmlAttribute(attributes, "r"), xmlAttribute(attributes, "t"), xmlAttribute(attributes, "s"));
    }
  }

  void endElement(std::string_view name) override {
    if (!inSheetData_) return;
    if (inCell_) {
      if (name == "c") {
        if (cell_.type == CellType::InlineString) cell_.value = inlineText_.take();
        building_.cells.push_back(std::move(cell_));
        inCell_ = inValue_ = inInline_ = false;
      } else if (name == "v") {
        inValue_ = false;
      } else if (name == "is") {
        inInline_ = false;
      } else if (inInline_) {
        inlineText_.endElement(name);
      }
      return;
    }
    if (name == "row" && inRow_) {
      inRow_ = false;
      completed_ = std::move(building_);
      building_ = Row{};
      lastRow_ = completed_.number;
      rowReady_ = true;
      stream_->pause();
    } else if (name == "sheetData") {
      stream_->finish();  // nothing after the cells is needed
    }
  }

  void characters(std::string_view text) override {
    if (!inValue_ && !inInline_) return;
    cellBytes_ += text.size();
    rowBytes_ += text.size();
    if (cellBytes_ > kMaxCellBytes) {
      throw SpreadsheetError(partName_ + ": cell " + cellName(building_.number, cell_.column) + " holds more than " +
                             std::to_string(kMaxCellBytes) + " bytes of text");
    }
    if (rowBytes_ > maxRowBytes_) {
      throw SpreadsheetError(partName_ + ": row " + std::to_string(building_.number) + " holds more than " +
                             std::to_string(maxRowBytes_) + " bytes of text");
    }
    if (inValue_) cell_.value.append(text);
    else inlineText_.characters(text);
  }

 private:
  void startRow(const char* reference) {
    long number = lastRow_ + 1;
    if (reference != nullptr && (!parseNumber(std::string_view(reference), number) || number < 1 || number > kMaxRows)) {
      throw SpreadsheetError(partName_ + ": row number \"" + reference + "\" is not valid");
    }
    if (number <= lastRow_) {
      throw SpreadsheetError(partName_ + ": row " + std::to_string(number) + " comes after row " +
                             std::to_string(lastRow_) + "; rows are out of order");
    }
    building_ = Row{number, {}};
    lastColumn_ = 0;
    rowBytes_ = 0;
    inRow_ = true;
  }

  void startCell(const char* reference, const char* type, const char* style) {
    long row = building_.number;
    long column = lastColumn_ + 1;
    if (reference != nullptr && !parseCellReference(reference, row, column)) {
      throw SpreadsheetError(partName_ + ": cell reference \"" + reference + "\" is not valid");
    }
    if (row != building_.number || column > kMaxColumns) {
      throw SpreadsheetError(partName_ + ": cell " + (reference ? reference : cellName(row, column)) +
                             " does not belong to row " + std::to_string(building_.number));
    }
    if (column <= lastColumn_) {
      throw SpreadsheetError(partName_ + ": cell " + cellName(row, column) + " comes after column " +
                             std::to_string(lastColumn_) + "; cells are out of order");
    }
    std::uint64_t styleIndex = 0;
    if (style != nullptr && !parseNumber(std::string_view(style), styleIndex)) styleIndex = 0;
    cell_ = Cell{column, cellTypeOf(type, partName_ + ", cell " + cellName(row, column)), styleIndex, {}};
    lastColumn_ = column;
    cellBytes_ = 0;
    inCell_ = true;
  }

  std::string partName_;
  std::uint64_t maxRowBytes_;
  std::uint64_t rowBytes_ = 0;
  std::size_t cellBytes_ = 0;
  XmlStream* stream_ = nullptr;
  Row building_;
  Row completed_;
  Cell cell_{};
  RichTextCollector inlineText_;
  long lastRow_ = 0;
  long lastColumn_ = 0;
  bool inSheetData_ = false;
  bool inRow_ = false;
  bool inCell_ = false;
  bool inValue_ = false;
  bool inInline_ = false;
  bool rowReady_ = false;
};

XlsxWorksheet::XlsxWorksheet(const XlsxWorkbookParts& parts, std::string name, std::string partName)
    : parts_(parts), name_(std::move(name)), partName_(std::move(partName)) {}

XlsxWorksheet::~XlsxWorksheet() = default;

void XlsxWorksheet::restart() {
  stream_.reset();
  reader_ = std::make_unique<RowReader>(parts_.archive->label() + ":" + partName_,
                                       parts_.archive->limits().maxHeldPartBytes);
  stream_ = std::make_unique<XmlStream>(parts_.archive->openPart(partName_, parts_.archive->limits().maxSheetBytes),
                                        *reader_);
  reader_->attach(stream_.get());
  held_ = Row{};
  previousRow_ = 0;
  ended_ = false;
}

std::string XlsxWorksheet::cellText(long row, long column) {
  checkCellPosition(row, column);
  if (!stream_ || row <= previousRow_) restart();
  try {
    while (!ended_ && held_.number < row) {
      const bool paused = stream_->parse();
      if (reader_->takeRowReady()) {
        previousRow_ = held_.number;
        held_ = std::move(reader_->completed());
      }
      if (!paused) ended_ = true;
    }
  } catch (...) {
    stream_.reset();  // the stream cannot go on after an error; the next request starts again
    throw;
  }
  if (held_.number != row) return {};
  const auto cell = std::lower_bound(held_.cells.begin(), held_.cells.end(), column,
                                     [](const Cell& c, long wanted) { return c.column < wanted; });
  if (cell == held_.cells.end() || cell->column != column) return {};
  return textOf(*cell, row);
}

std::string XlsxWorksheet::textOf(const Cell& cell, long row) const {
  const auto where = [&] { return "cell " + cellName(row, cell.column) + " of sheet \"" + name_ + "\""; };
  switch (cell.type) {
    case CellType::InlineString:
    case CellType::FormulaString:
    case CellType::IsoDate:
      return cell.value;
    case CellType::SharedString: {
      std::uint64_t index = 0;
      if (!parseNumber(std::string_view(cell.value), index)) {
        throw SpreadsheetError(where() + " names the shared string \"" + cell.value + "\", which is no index");
      }
      try {
        return std::string(parts_.sharedStrings.at(index));
      } catch (const SpreadsheetError& e) {
        throw SpreadsheetError(where() + ": " + e.what());
      }
    }
    case CellType::Boolean:
      if (cell.value == "1") return "True";
      if (cell.value == "0") return "False";
      throw SpreadsheetError(where() + " holds \"" + cell.value + "\", which is no Boolean");
    case CellType::Error:
      throw SpreadsheetError(where() + " holds the error value " + cell.value);
    case CellType::Number: {
      if (cell.value.empty()) return {};
      double value = 0;
      if (!parseNumber(std::string_view(cell.value), value)) {
        throw SpreadsheetError(where() + " holds \"" + cell.value + "\", which is no number");
      }
      if (const DateFormat* format = parts_.styles.dateFormat(cell.style)) {
        if (auto text = format->render(value, parts_.package.date1904)) return *text;
      }
      return numberToText(value);
    }
  }
  return {};
}

}  // namespace harvelo::spreadsheet
