/*
 * Splits a line of delimited text into fields, one UTF-8 character at a time. DelimiterChars
 * builds the set of active delimiters from the settings, TakeDelimitedField cuts the next field
 * off the front of the line while honouring the qualifier, and SplitDelimitedLine repeats this
 * until the line is used up.
 */
#include "tablekeeper/import/delimited_fields.h"

#include "common/text/utf8.h"

namespace harvelo::tablekeeper {

namespace {

// The length in bytes of the character at the front of `text`.
std::size_t frontLength(std::string_view text) {
  // Precondition: text is not empty. An ASCII byte is one character and needs no UTF-8 decode.
  if (static_cast<unsigned char>(text[0]) < 0x80) return 1;
  return text::readUtf8Sequence(text, 0).length;
}

bool isDelimiter(std::string_view delimiters, std::string_view character) {
  // A one-byte character must be one of the delimiter bytes; a longer one matches when its bytes
  // occur in sequence in the delimiter string.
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

void TakeDelimitedField(const DelimiterSettings& settings, std::string_view& line, std::string& field) {
  field.clear();
  const std::string delimiters = DelimiterChars(settings);
  const std::string_view qualifier = settings.qualifier;
  if (settings.ignoreConsecutive) {
    while (!line.empty()) {
      std::size_t n = frontLength(line);
      if (!isDelimiter(delimiters, line.substr(0, n))) break;
      line.remove_prefix(n);
    }
  }
  bool inQuotes = false;
  while (!line.empty()) {
    std::size_t n = frontLength(line);
    std::string_view c = line.substr(0, n);
    if (!inQuotes && isDelimiter(delimiters, c)) break;
    // The qualifier itself is never copied; each occurrence toggles quoting, so with " as
    // qualifier, "a;b" gives a;b as one field.
    if (!qualifier.empty() && c == qualifier)
      inQuotes = !inQuotes;
    else
      field.append(c);
    line.remove_prefix(n);
  }
  // Drops the delimiter that ended the field, so the next call starts at the next field.
  if (!line.empty()) line.remove_prefix(frontLength(line));
}

std::vector<std::string> SplitDelimitedLine(const DelimiterSettings& settings, std::string_view line) {
  std::vector<std::string> fields;
  // An empty line still yields one empty field; "a;b" with the semicolon on gives a and b.
  do {
    fields.emplace_back();
    TakeDelimitedField(settings, line, fields.back());
  } while (!line.empty());
  return fields;
}

}  // namespace harvelo::tablekeeper
