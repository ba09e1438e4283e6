#include "platform/spreadsheet/shared_strings.h"

#include <cstdint>

#include "platform/spreadsheet/rich_text.h"
#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/spreadsheet/xml_stream.h"

namespace harvelo::spreadsheet {

namespace {

class SharedStringsHandler : public XmlHandler {
 public:
  SharedStringsHandler(std::string& text, std::vector<std::uint32_t>& ends) : text_(text), ends_(ends) {}

  void startElement(std::string_view name, const char**) override {
    if (name == "si") inItem_ = true;
    else if (inItem_) item_.startElement(name);
  }
  void endElement(std::string_view name) override {
    if (name == "si" && inItem_) {
      text_ += item_.take();
      if (text_.size() > UINT32_MAX) throw SpreadsheetError("the shared-string table holds more than 4 GiB of text");
      ends_.push_back(static_cast<std::uint32_t>(text_.size()));
      inItem_ = false;
    } else if (inItem_) {
      item_.endElement(name);
    }
  }
  void characters(std::string_view text) override {
    if (inItem_) item_.characters(text);
  }

 private:
  std::string& text_;
  std::vector<std::uint32_t>& ends_;
  RichTextCollector item_;
  bool inItem_ = false;
};

}  // namespace

SharedStrings::SharedStrings(const ZipArchive& archive, const std::string& partName) {
  SharedStringsHandler handler(text_, ends_);
  XmlStream(archive.openPart(partName, archive.limits().maxHeldPartBytes), handler).parseToEnd();
  text_.shrink_to_fit();
  ends_.shrink_to_fit();
}

std::string_view SharedStrings::at(std::uint64_t index) const {
  if (index >= ends_.size()) {
    throw SpreadsheetError("shared string " + std::to_string(index) + " is past the end of the table of " +
                           std::to_string(ends_.size()) + " strings");
  }
  const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(text_).substr(begin, ends_[index] - begin);
}

}  // namespace harvelo::spreadsheet
