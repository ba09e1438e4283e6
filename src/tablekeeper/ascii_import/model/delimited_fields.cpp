/*
 * Splits one delimited line into fields. DelimiterScanner builds the delimiter string once and
 * scans bytes when every delimiter and qualifier byte is ASCII, otherwise whole UTF-8 characters;
 * take removes one field from the front of the line and split repeats it until the line is used
 * up. Qualifiers are dropped from values, and a doubled qualifier inside quotes gives one.
 */
#include "tablekeeper/ascii_import/model/delimited_fields.h"

#include <array>

#include "common/text/utf8.h"

namespace harvelo::tablekeeper {

namespace {

// The length in bytes of the character at the front of `text`.
std::size_t frontLength(std::string_view text) {
  // Requires non-empty text; a non-ASCII lead byte takes the UTF-8 decoder's sequence length.
  if (static_cast<unsigned char>(text[0]) < 0x80) return 1;
  return text::readUtf8Sequence(text, 0).length;
}

bool isDelimiter(std::string_view delimiters, std::string_view character) {
  // One byte matches any delimiter byte; a longer character is searched as a substring of the
  // delimiter string.
  if (character.size() == 1) return delimiters.find(character[0]) != std::string_view::npos;
  return delimiters.find(character) != std::string_view::npos;
}

}  // namespace

std::string DelimiterChars(const DelimiterSettings& s) {
  std::string chars;
  if (s.tab) chars += '\t';
  if (s.semicolon) chars += ';';
  if (s.comma) chars += ',';
  if (s.blank) chars += ' ';
  if (s.other) chars += s.otherChar;
  return chars;
}

DelimiterScanner::DelimiterScanner(const DelimiterSettings& settings)
    : settings_(settings), delimiters_(DelimiterChars(settings)) {
  ascii_ = true;
  for (char c : delimiters_ + settings.qualifier) ascii_ = ascii_ && static_cast<unsigned char>(c) < 0x80;
  for (char c : delimiters_) delimiter_[static_cast<unsigned char>(c)] = true;
  if (!settings.qualifier.empty()) qualifier_[static_cast<unsigned char>(settings.qualifier[0])] = true;
}

void DelimiterScanner::take(std::string_view& line, std::string& field) const {
  field.clear();
  if (!ascii_) {
    takeCharacters(line, field);
    return;
  }
  // ASCII delimiters and qualifier never occur inside a UTF-8 sequence: the bytes can be scanned.
  std::size_t i = 0;
  const std::size_t size = line.size();
  // Leading delimiters are skipped, so ";;a" yields "a".
  if (settings_.ignoreConsecutive)
    while (i < size && delimiter_[static_cast<unsigned char>(line[i])]) ++i;
  bool inQuotes = false;
  std::size_t start = i;
  for (; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (qualifier_[c]) {
      // The text before the qualifier is kept and the qualifier dropped: "\"a\"\"b\";c" yields a"b
      // and leaves c.
      field.append(line.substr(start, i - start));
      start = i + 1;
      if (inQuotes && i + 1 < size && line[i + 1] == line[i]) {
        ++i;  // a doubled qualifier inside quotes is one qualifier character of the value
      } else {
        inQuotes = !inQuotes;
      }
    } else if (!inQuotes && delimiter_[c]) {
      break;
    }
  }
  field.append(line.substr(start, i - start));
  // The delimiter that ended the field is consumed too; at the line's end all of it is.
  line.remove_prefix(i < size ? i + 1 : size);
}

void DelimiterScanner::takeCharacters(std::string_view& line, std::string& field) const {
  const std::string_view qualifier = settings_.qualifier;
  if (settings_.ignoreConsecutive) {
    while (!line.empty()) {
      std::size_t n = frontLength(line);
      if (!isDelimiter(delimiters_, line.substr(0, n))) break;
      line.remove_prefix(n);
    }
  }
  bool inQuotes = false;
  while (!line.empty()) {
    std::size_t n = frontLength(line);
    std::string_view c = line.substr(0, n);
    if (!inQuotes && isDelimiter(delimiters_, c)) break;
    if (!qualifier.empty() && c == qualifier) {
      // The next n bytes are compared with the qualifier, n being its length once c matched it.
      if (inQuotes && line.substr(n, n) == qualifier) {
        field.append(c);  // a doubled qualifier inside quotes is one qualifier character of the value
        line.remove_prefix(n);
      } else {
        inQuotes = !inQuotes;
      }
    } else {
      field.append(c);
    }
    line.remove_prefix(n);
  }
  if (!line.empty()) line.remove_prefix(frontLength(line));
}

void DelimiterScanner::split(std::string_view line, GridRow& row) const {
  std::string field;
  // The do-while gives an empty line one empty field, while a trailing delimiter adds none: "a;"
  // gives [a], "a;;" gives [a, ""].
  do {
    take(line, field);
    row.add(field);
  } while (!line.empty());
}

std::vector<std::string> SplitDelimitedLine(const DelimiterSettings& settings, std::string_view line) {
  GridRow row;
  DelimiterScanner(settings).split(line, row);
  return row.fields();
}

}  // namespace harvelo::tablekeeper
