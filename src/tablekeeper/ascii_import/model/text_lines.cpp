/*
 * Reads a text file into one UTF-8 buffer plus a list of (start, length) line spans, then groups
 * those spans into record spans. Both readTextLines and the vector constructor fill text_ and
 * lines_ and end with groupRecords({}), so a new object holds one record per line. A later
 * groupRecords call rebuilds bounds_ and firstLine_ from lines_ and leaves the text as it is.
 */
#include "tablekeeper/ascii_import/model/text_lines.h"

#include <algorithm>
#include <fstream>

#include "common/text/utf8.h"
#include "platform/dbase/code_page.h"
#include "platform/dbase/dbase_error.h"

namespace harvelo::tablekeeper {

TextLines readTextLines(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) dbase::fail(dbase::ErrorCode::FileNotFound, file.string());
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) dbase::fail(dbase::ErrorCode::ReadError, file.string());
  // The stream was opened at its end (ate), so tellg gives the file size; seekg(0) returns to the
  // start before reading.
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    dbase::fail(dbase::ErrorCode::ReadError, file.string());
  TextLines result;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  if (!text::isValidUtf8(bytes)) {
    bytes = dbase::CodePage::byName("CP1252").toUtf8(bytes);
    result.windows1252 = true;
  }
  // The spans are taken after the mark is dropped and any Windows-1252 conversion, so every offset
  // points into the final UTF-8 text.
  std::size_t start = 0;
  const std::size_t size = bytes.size();
  while (start < size) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      result.lines_.emplace_back(start, size - start);
      break;
    }
    result.lines_.emplace_back(start, end - start);
    // CR LF counts as one line end, a lone CR or LF as one. For example "a\r\nb" gives "a" at 0
    // and "b" at 3.
    start = end + (bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n' ? 2 : 1);
  }
  while (!result.lines_.empty() && result.lines_.back().second == 0) result.lines_.pop_back();
  result.text_ = std::move(bytes);
  result.groupRecords({});
  return result;
}

TextLines::TextLines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    lines_.emplace_back(text_.size(), line.size());
    text_ += line;
    text_ += '\n';
  }
  groupRecords({});
}

void TextLines::groupRecords(std::string_view qualifier) {
  bounds_.clear();
  firstLine_.clear();
  const char mark = qualifier.size() == 1 ? qualifier[0] : '\0';
  for (std::size_t i = 0; i < lines_.size();) {
    const std::size_t first = i;
    bool open = false;
    for (;;) {
      if (mark) {
        std::string_view line = std::string_view(text_).substr(lines_[i].first, lines_[i].second);
        open ^= (std::count(line.begin(), line.end(), mark) & 1) != 0;
      }
      ++i;
      // A value still open at the last line ends its record there.
      if (!open || i == lines_.size()) break;
    }
    const std::size_t start = lines_[first].first;
    bounds_.emplace_back(start, lines_[i - 1].first + lines_[i - 1].second - start);
    firstLine_.push_back(first);
  }
}

std::vector<std::string> TextLines::toVector() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
  return out;
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if (!text::isUtf8ContinuationByte(static_cast<unsigned char>(c))) ++count;
  return count;
}

}  // namespace harvelo::tablekeeper
