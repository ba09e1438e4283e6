#include "harvelo/namelist/name_list_entry.h"

#include <exception>

#include "common/text/utf8.h"
#include "db/dataset/dataset.h"
#include "harvelo/numbers/digits_only.h"

namespace harvelo::namelist {
namespace {

// The last `count` characters of UTF-8 text (a character is a code point; a sequence is never split).
std::string lastChars(const std::string& text, int count) {
  std::size_t start = text.size();
  for (int seen = 0; start > 0 && seen < count; ++seen) {
    do {
      --start;
    } while (start > 0 && harvelo::text::isUtf8ContinuationByte(static_cast<unsigned char>(text[start])));
  }
  return text.substr(start);
}

std::string readOrEmpty(const std::function<std::string(const std::string&)>& readField, const std::string& field) {
  if (field.empty()) return {};
  try {
    return readField(field);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::optional<std::string> NameListEntry(const NameListState& state, const std::string& name1,
                                         const std::string& name2, const std::string& line) {
  if (name1.empty() || line.empty()) return std::nullopt;
  std::string entryLine = state.FNamesLineDigitsOnly ? numbers::DigitsOnly(line) : line;
  if (state.FNamesLineSize > 0) entryLine = lastChars(entryLine, state.FNamesLineSize);
  entryLine = state.FNamesLinePrefix + entryLine;
  if (entryLine.empty()) return std::nullopt;
  std::string entry = entryLine + "=" + name1;
  if (!name2.empty()) entry += " " + name2;
  return entry;
}

void ReadNameListValues(NameListState& state, const std::function<std::string(const std::string& field)>& readField) {
  state.FNamesName1Value = readOrEmpty(readField, state.FNamesName1Field);
  state.FNamesName2Value = readOrEmpty(readField, state.FNamesName2Field);
  state.FNamesLineValue = readOrEmpty(readField, state.FNamesLineField);
}

void ReadNameListValues(NameListState& state, const db::DataSet& source) {
  ReadNameListValues(state, [&source](const std::string& field) { return source.value(field).value_or(std::string()); });
}

bool AddNameListEntry(const NameListState& state, std::vector<std::string>& nameLines) {
  if (!state.FNamesMode) return false;
  auto entry = NameListEntry(state, state.FNamesName1Value, state.FNamesName2Value, state.FNamesLineValue);
  if (!entry) return false;
  nameLines.push_back(std::move(*entry));
  return true;
}

}  // namespace harvelo::namelist
