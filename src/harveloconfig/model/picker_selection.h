#pragma once
// What the three pickers share: the entry the user selected (Edit1; the Outlook picker also keeps the
// folder's EntryID in Edit2 and its StoreID in Edit3), the status bar, and Add and Remove on the editor's
// search list. The picker's window shows the question or message of an outcome and reports a Yes back.
#include <string>

#include "harveloconfig/model/search_list.h"

namespace harvelo::editor {

class PickerSelection {
 public:
  explicit PickerSelection(SearchList list) : list_(std::move(list)) {}

  const std::string& Edit1() const { return edit1_; }
  const std::string& Edit2() const { return edit2_; }
  const std::string& Edit3() const { return edit3_; }
  void Select(std::string entry, std::string entryId = {}, std::string storeId = {});
  void Clear() { Select({}); }

  // The status bar's text: the last entry added or removed.
  const std::string& Status() const { return status_; }

  // Add (Button1).
  SearchListOutcome Button1Click();
  // Remove (Button4).
  SearchListOutcome Button4Click() const { return list_.Remove(edit1_); }
  // The question of an AskRemove outcome was answered Yes: the entry goes.
  void RemoveConfirmed(const SearchListOutcome& outcome);

  SearchList& List() { return list_; }

 private:
  SearchList list_;
  std::string edit1_;
  std::string edit2_;
  std::string edit3_;
  std::string status_;
};

}  // namespace harvelo::editor
