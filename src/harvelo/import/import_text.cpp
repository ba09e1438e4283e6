#include "harvelo/import/import_text.h"

#include <algorithm>

namespace harvelo::import {

namespace {

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offset of character number `index` (from 0); the text's size when it has fewer characters.
std::size_t ByteOffsetOfChar(std::string_view text, std::size_t index) {
  std::size_t offset = 0;
  while (offset < text.size() && index > 0) {
    ++offset;
    while (offset < text.size() && IsContinuationByte(static_cast<unsigned char>(text[offset]))) ++offset;
    --index;
  }
  return offset;
}

std::size_t CharCount(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return !IsContinuationByte(static_cast<unsigned char>(c)); }));
}

}  // namespace

std::string TrimText(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> SplitFields(std::string_view delimiter, std::string_view textMarker, std::string_view line,
                                     long long maxCount) {
  std::vector<std::string> fields;
  if (line.empty() || maxCount < 0) return fields;
  if (delimiter.empty()) {
    fields.emplace_back(line);
    return fields;
  }
  std::size_t position = 0;
  while (position < line.size()) {
    std::size_t found = line.find(delimiter, position);
    const bool lastAllowed = maxCount > 0 && static_cast<long long>(fields.size()) + 1 == maxCount;
    std::string_view raw;
    if (found == std::string_view::npos || lastAllowed) {
      raw = line.substr(position);
      position = line.size();
    } else {
      raw = line.substr(position, found - position);
      position = found + delimiter.size();
    }
    std::string field = TrimText(raw);
    if (!textMarker.empty()) {
      if (field.compare(0, textMarker.size(), textMarker) == 0) field.erase(0, textMarker.size());
      const std::size_t first = field.find(textMarker);
      if (first != std::string::npos && first + textMarker.size() == field.size()) field.erase(first);
      field = TrimText(field);
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

bool IsOneCharacter(std::string_view text) { return !text.empty() && CharCount(text) == 1; }

std::size_t CountChar(std::string_view text, std::string_view character) {
  if (!IsOneCharacter(character)) return 0;
  std::size_t count = 0;
  for (std::size_t at = text.find(character); at != std::string_view::npos; at = text.find(character, at + 1)) {
    ++count;
  }
  return count;
}

std::string RemoveBlanks(std::string_view text) { return RemoveByte(text, ' '); }

std::string RemoveByte(std::string_view text, char c) {
  std::string out;
  out.reserve(text.size());
  for (char t : text) {
    if (t != c) out.push_back(t);
  }
  return out;
}

std::string CopyChars(std::string_view text, std::size_t start, std::size_t count) {
  if (start == 0) start = 1;
  const std::size_t begin = ByteOffsetOfChar(text, start - 1);
  if (count == std::string_view::npos) return std::string(text.substr(begin));
  const std::size_t end = begin + ByteOffsetOfChar(text.substr(begin), count);
  return std::string(text.substr(begin, end - begin));
}

std::size_t CharPos(std::string_view needle, std::string_view text) {
  const std::size_t at = text.find(needle);
  if (needle.empty() || at == std::string_view::npos) return 0;
  return CharCount(text.substr(0, at)) + 1;
}

}  // namespace harvelo::import
