#include "platform/spreadsheet/cell_styles.h"

#include <charconv>
#include <map>

#include "platform/spreadsheet/xml_stream.h"

namespace harvelo::spreadsheet {

namespace {

int numberAttribute(const char** attributes, std::string_view name, int fallback) {
  const char* text = xmlAttribute(attributes, name);
  if (text == nullptr) return fallback;
  int value = fallback;
  const std::string_view view(text);
  if (std::from_chars(view.data(), view.data() + view.size(), value).ec != std::errc()) return fallback;
  return value;
}

class StylesHandler : public XmlHandler {
 public:
  std::map<int, std::string> customFormats;  // numFmtId -> formatCode
  std::vector<int> styleFormats;              // cellXfs entry -> numFmtId

  void startElement(std::string_view name, const char** attributes) override {
    if (name == "numFmt") {
      const char* code = xmlAttribute(attributes, "formatCode");
      const int id = numberAttribute(attributes, "numFmtId", -1);
      if (code != nullptr && id >= 0) customFormats[id] = code;
    } else if (name == "cellXfs") {
      inCellXfs_ = true;
    } else if (name == "xf" && inCellXfs_) {
      styleFormats.push_back(numberAttribute(attributes, "numFmtId", 0));
    }
  }
  void endElement(std::string_view name) override {
    if (name == "cellXfs") inCellXfs_ = false;
  }
  void characters(std::string_view) override {}

 private:
  bool inCellXfs_ = false;
};

}  // namespace

CellStyles::CellStyles(const ZipArchive& archive, const std::string& partName) {
  StylesHandler handler;
  XmlStream(archive.openPart(partName, archive.limits().maxHeldPartBytes), handler).parseToEnd();
  std::map<int, std::shared_ptr<const DateFormat>> formats;  // one compiled format per numFmtId
  for (const int id : handler.styleFormats) {
    auto [entry, added] = formats.try_emplace(id);
    if (added) {
      const auto custom = handler.customFormats.find(id);
      std::optional<DateFormat> format = custom != handler.customFormats.end() ? DateFormat::compile(custom->second)
                                                                               : DateFormat::builtin(id);
      if (format) entry->second = std::make_shared<const DateFormat>(std::move(*format));
    }
    byStyle_.push_back(entry->second);
  }
}

const DateFormat* CellStyles::dateFormat(std::uint64_t styleIndex) const {
  return styleIndex < byStyle_.size() ? byStyle_[styleIndex].get() : nullptr;
}

}  // namespace harvelo::spreadsheet
