#include "harvelo/namelist/name_list_entry.h"

#include <exception>

#include "common/text/utf8.h"
#include "db/dataset/dataset.h"
#include "harvelo/numbers/digits_only.h"

namespace harvelo::namelist {
namespace {

std::string readOrEmpty(const std::function<std::string(const std::string&)>& readField, const std::string& field) {
  if (field.empty()) return {};
  try {
    return readField(field);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::string NameListLine(const NameListState& state, const std::string& line) {
  std::string entryLine = state.FNamesLineDigitsOnly ? numbers::DigitsOnly(line) : line;
  if (state.FNamesLineSize > 0) entryLine = std::string(text::lastCharacters(entryLine, static_cast<std::size_t>(state.FNamesLineSize)));
  return state.FNamesLinePrefix + entryLine;
}

std::optional<std::string> NameListEntry(const NameListState& state, const std::string& name1,
                                         const std::string& name2, const std::string& line) {
  if (name1.empty() || line.empty()) return std::nullopt;
  const std::string entryLine = NameListLine(state, line);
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
