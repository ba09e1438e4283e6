#pragma once
// The text of a string item of an .xlsx workbook (<si> in the shared strings, <is> of an inline string):
// the <t> elements of the item and of its runs, without phonetic hints (<rPh>), with the _xHHHH_
// escapes of the format decoded.
#include <string>
#include <string_view>

namespace harvelo::spreadsheet {

class RichTextCollector {
 public:
  // Feed the events inside the item element (not the item element itself).
  void startElement(std::string_view name);
  void endElement(std::string_view name);
  void characters(std::string_view text);

  // The collected text, decoded; resets the collector.
  std::string take();

 private:
  std::string text_;
  int textDepth_ = 0;      // inside <t>
  int phoneticDepth_ = 0;  // inside <rPh>
};

// Decodes _xHHHH_ escapes (a character by its UTF-16 code; "_x005F_" is "_") in place.
void decodeXlsxEscapes(std::string& text);

}  // namespace harvelo::spreadsheet
