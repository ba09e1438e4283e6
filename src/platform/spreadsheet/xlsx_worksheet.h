#pragma once
// One worksheet of an .xlsx workbook, read as a stream: only the row in work is held. A request for a
// later row reads on to it; a request for an earlier row starts the stream again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xml_stream.h"

namespace harvelo::spreadsheet {

struct XlsxWorkbookParts;

class XlsxWorksheet : public Worksheet {
 public:
  XlsxWorksheet(const XlsxWorkbookParts& parts, std::string name, std::string partName);
  ~XlsxWorksheet() override;

  const std::string& name() const override { return name_; }
  std::string cellText(long row, long column) override;

  enum class CellType : std::uint8_t { Number, SharedString, InlineString, FormulaString, Boolean, Error, IsoDate };
  struct Cell {
    long column;
    CellType type;
    std::uint64_t style;
    std::string value;
  };
  struct Row {
    long number = 0;
    std::vector<Cell> cells;  // in rising column order
  };

 private:
  class RowReader;
  void restart();
  std::string textOf(const Cell& cell, long row) const;

  const XlsxWorkbookParts& parts_;
  std::string name_;
  std::string partName_;
  std::unique_ptr<RowReader> reader_;
  std::unique_ptr<XmlStream> stream_;
  Row held_;                // the row in work
  long previousRow_ = 0;    // the row read before it: rows between the two do not exist
  bool ended_ = false;      // no rows after held_
};

}  // namespace harvelo::spreadsheet
