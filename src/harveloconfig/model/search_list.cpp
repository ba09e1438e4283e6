/*
 * Keeps a list box of the ControlSet aligned with its in-step list boxes while entries are added
 * and removed. The ControlSet is the only store, so each change copies the items, edits the copy
 * and writes it back with SetItems. Add and Remove only report what should happen; RemoveAt
 * carries out a confirmed removal.
 */
#include "harveloconfig/model/search_list.h"

#include "common/text/ascii_case.h"

namespace harvelo::editor {

std::string TrimBlanks(std::string_view text) {
  // Every byte up to and including the space counts as blank, so tabs and line breaks are cut;
  // bytes above 0x7F are kept. "  abc\t" becomes "abc", and all-blank text becomes empty.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

SearchList::SearchList(ControlSet& controls, std::string list, std::vector<std::string> inStep)
    : controls_(controls), list_(std::move(list)), inStep_(std::move(inStep)) {}

SearchList SearchList::OutlookFolders(ControlSet& controls) {
  return SearchList(controls, "ListBox6", {"ListBox7", "ListBox8"});
}

SearchList SearchList::TobitArchives(ControlSet& controls) { return SearchList(controls, "ListBox3"); }

SearchList SearchList::GroupwiseBooks(ControlSet& controls) { return SearchList(controls, "ListBox9"); }

int SearchList::find(const std::string& entry) const {
  // Only ASCII letters are upper-cased, so "inbox" matches "INBOX". The first match wins; -1 means
  // there is none.
  const std::string wanted = text::asciiUpper(entry);
  const auto& entries = Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (text::asciiUpper(entries[i]) == wanted) return static_cast<int>(i);
  }
  return -1;
}

SearchListOutcome SearchList::Add(const std::string& entry, const std::vector<std::string>& inStep) {
  const std::string trimmed = TrimBlanks(entry);
  if (trimmed.empty()) return {};
  if (const int index = find(trimmed); index >= 0) {
    return {SearchListOutcome::AskRemove, index, std::string(kAlreadyListedQuestion)};
  }
  auto entries = Entries();
  if (entries.size() >= static_cast<std::size_t>(kSearchListLimit)) {
    return {SearchListOutcome::LimitReached, -1, std::string(kLimitMessage)};
  }
  const std::size_t position = entries.size();
  // The lists kept in step get the new entry's texts at the same index.
  for (std::size_t i = 0; i < inStep_.size(); ++i) {
    auto items = controls_.Items(inStep_[i]);
    // Resizing first puts the new item at the new entry's index even when an in-step list was
    // shorter or longer. A missing text becomes an empty item.
    items.resize(position);
    items.push_back(i < inStep.size() ? TrimBlanks(inStep[i]) : std::string());
    controls_.SetItems(inStep_[i], std::move(items));
  }
  entries.push_back(trimmed);
  controls_.SetItems(list_, std::move(entries));
  return {SearchListOutcome::Added, static_cast<int>(position), {}};
}

SearchListOutcome SearchList::Remove(const std::string& entry) const {
  // The blank test trims, but the lookup uses `entry` as given, so " abc" does not match a listed
  // "abc". The question shows the entry as listed.
  if (TrimBlanks(entry).empty()) return {};
  if (const int index = find(entry); index >= 0) {
    return {SearchListOutcome::AskRemove, index,
            Entries()[static_cast<std::size_t>(index)] + " " + std::string(kRemoveQuestion)};
  }
  return {SearchListOutcome::NotInList, -1, entry + " " + std::string(kNotInListMessage)};
}

void SearchList::RemoveAt(int index) {
  auto entries = Entries();
  // An out-of-range index is ignored; an in-step list too short to hold the index is left
  // unchanged.
  if (index < 0 || index >= static_cast<int>(entries.size())) return;
  for (const auto& name : inStep_) {
    auto items = controls_.Items(name);
    if (index < static_cast<int>(items.size())) {
      items.erase(items.begin() + index);
      controls_.SetItems(name, std::move(items));
    }
  }
  entries.erase(entries.begin() + index);
  controls_.SetItems(list_, std::move(entries));
}

}  // namespace harvelo::editor
