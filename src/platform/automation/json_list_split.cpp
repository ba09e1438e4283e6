#include "platform/automation/json_list_split.h"

namespace harvelo::automation {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Walks the text by the grammar's delimiters only: strings, brackets, commas and colons. Whether the
// pieces between them are valid JSON is left to the parser.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::size_t at() const { return at_; }
  bool atEnd() const { return at_ == text_.size(); }
  void skipSpace() {
    while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
  }
  bool take(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool takeByteOrderMark() {
    if (text_.substr(at_, 3) != "\xEF\xBB\xBF") return false;
    at_ += 3;
    return true;
  }

  // A string at the scanner's place: its text between the quotes; false when there is none, it does not
  // end or it holds an escape.
  bool takePlainString(std::string_view& content) {
    if (!take('"')) return false;
    const std::size_t start = at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '\\') return false;
      if (c == '"') {
        content = text_.substr(start, at_ - 1 - start);
        return true;
      }
    }
    return false;
  }

  // Past one value: a string, anything between matching brackets, or a word up to the next delimiter.
  bool skipValue() {
    const std::size_t start = at_;
    std::size_t depth = 0;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"') {
        if (!skipString()) return false;
        if (depth == 0) return true;
      } else if (c == '{' || c == '[') {
        ++depth;
        ++at_;
      } else if (c == '}' || c == ']') {
        if (depth == 0) return at_ > start;
        ++at_;
        if (--depth == 0) return true;
      } else if (depth == 0 && (c == ',' || c == ':' || isSpace(c))) {
        return at_ > start;
      } else {
        ++at_;
      }
    }
    return depth == 0 && at_ > start;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;

  bool skipString() {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c == '\\' && at_++ >= text_.size()) return false;
    }
    return false;
  }
};

}  // namespace

std::optional<JsonListSplit> splitJsonList(std::string_view text, std::string_view name) {
  // A parser may take a NUL byte for the end of its input: a piece would end there where the whole does not.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  Scanner scan(text);
  scan.takeByteOrderMark();
  scan.skipSpace();
  if (!scan.take('{')) return std::nullopt;
  JsonListSplit split;
  std::size_t arrayStart = 0;
  std::size_t arrayEnd = 0;
  scan.skipSpace();
  if (scan.take('}')) return std::nullopt;  // an empty object has no list
  for (;;) {
    std::string_view key;
    if (!scan.takePlainString(key)) return std::nullopt;
    scan.skipSpace();
    if (!scan.take(':')) return std::nullopt;
    scan.skipSpace();
    if (key == name) {
      if (arrayEnd != 0) return std::nullopt;  // the list given twice
      arrayStart = scan.at();
      if (!scan.take('[')) return std::nullopt;
      scan.skipSpace();
      if (!scan.take(']')) {
        for (;;) {
          const std::size_t start = scan.at();
          // A parser skips a byte order mark at the start of its input, not inside the list.
          if (scan.takeByteOrderMark() || !scan.skipValue()) return std::nullopt;
          split.elements.push_back(text.substr(start, scan.at() - start));
          scan.skipSpace();
          if (scan.take(']')) break;
          if (!scan.take(',')) return std::nullopt;
          scan.skipSpace();
        }
      }
      arrayEnd = scan.at();
    } else if (!scan.skipValue()) {
      return std::nullopt;
    }
    scan.skipSpace();
    if (scan.take('}')) break;
    if (!scan.take(',')) return std::nullopt;
    scan.skipSpace();
  }
  scan.skipSpace();
  if (!scan.atEnd() || arrayEnd == 0) return std::nullopt;
  split.rest.reserve(text.size() - (arrayEnd - arrayStart) + 2);
  split.rest.append(text.substr(0, arrayStart)).append("[]").append(text.substr(arrayEnd));
  return split;
}

}  // namespace harvelo::automation
