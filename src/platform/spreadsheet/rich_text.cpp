#include "platform/spreadsheet/rich_text.h"

#include <cctype>

#include "common/text/utf8.h"

namespace harvelo::spreadsheet {

namespace {

// The code of an escape "_xHHHH_" at text[at], or -1.
int escapeAt(const std::string& text, std::size_t at) {
  if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') return -1;
  int code = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isxdigit(c)) return -1;
    code = code * 16 + (std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  return code;
}

}  // namespace

void RichTextCollector::startElement(std::string_view name) {
  if (name == "rPh") ++phoneticDepth_;
  else if (name == "t") ++textDepth_;
}

void RichTextCollector::endElement(std::string_view name) {
  if (name == "rPh" && phoneticDepth_ > 0) --phoneticDepth_;
  else if (name == "t" && textDepth_ > 0) --textDepth_;
}

void RichTextCollector::characters(std::string_view text) {
  if (textDepth_ > 0 && phoneticDepth_ == 0) text_.append(text);
}

std::string RichTextCollector::take() {
  std::string text = std::move(text_);
  text_.clear();
  textDepth_ = phoneticDepth_ = 0;
  decodeXlsxEscapes(text);
  return text;
}

void decodeXlsxEscapes(std::string& text) {
  if (text.find("_x") == std::string::npos) return;
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const int code = escapeAt(text, i);
    // Surrogate halves cannot be written as UTF-8 one by one; they are left as they stand.
    if (code >= 0 && (code < 0xD800 || code > 0xDFFF)) {
      text::appendUtf8(decoded, static_cast<char32_t>(code));
      i += 7;
    } else {
      decoded.push_back(text[i++]);
    }
  }
  text = std::move(decoded);
}

}  // namespace harvelo::spreadsheet
