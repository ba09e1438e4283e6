#pragma once
// A search list of the job editor that a picker fills: the Outlook contact folders (ListBox6, with their
// EntryIDs in ListBox7 and StoreIDs in ListBox8, kept index by index), the further Tobit archives (ListBox3,
// archive IDs) and the further GroupWise address books (ListBox9). The picker's Add and Remove give their
// outcome here; the picker's window shows the question or message it carries and, on Yes, finishes the
// step with RemoveAt. Entries compare without regard to the case of ASCII letters.
#include <string>
#include <string_view>
#include <vector>

#include "harveloconfig/model/control_set.h"

namespace harvelo::editor {

// A search list holds at most this many entries.
inline constexpr int kSearchListLimit = 100;

inline constexpr std::string_view kAlreadyListedQuestion =
    "This folder is already configured.\r\nDo you want to remove folder from list?";
inline constexpr std::string_view kRemoveQuestion = "remove from search list?";
inline constexpr std::string_view kNotInListMessage = "not in the search list.";
inline constexpr std::string_view kLimitMessage = "Max. 100 allowed";
inline constexpr std::string_view kAddedStatus = " added";
inline constexpr std::string_view kRemovedStatus = " removed";

struct SearchListOutcome {
  enum Kind {
    Nothing,       // nothing is selected: nothing happens
    AskRemove,     // the entry is listed: ask `text` (Yes/No); Yes removes the entry at `index`
    Added,         // the entry was appended
    LimitReached,  // the list is full: show `text`, nothing was added
    NotInList,     // show `text`
  };
  Kind kind = Nothing;
  int index = -1;
  std::string text;
};

class SearchList {
 public:
  // `list` is the designer name of the list; `inStep` the lists kept index by index with it.
  SearchList(ControlSet& controls, std::string list, std::vector<std::string> inStep = {});
  static SearchList OutlookFolders(ControlSet& controls);
  static SearchList TobitArchives(ControlSet& controls);
  static SearchList GroupwiseBooks(ControlSet& controls);

  // Add: `entry` is the selected entry, `inStep` its texts for the lists kept in step (same order). An entry
  // that is listed already is offered for removal instead; otherwise it is appended, trimmed, while the list
  // holds fewer than kSearchListLimit entries.
  SearchListOutcome Add(const std::string& entry, const std::vector<std::string>& inStep = {});
  // Remove: the listed entry equal to `entry` (not trimmed), offered for removal; NotInList when there is none.
  SearchListOutcome Remove(const std::string& entry) const;
  // Deletes the entry at `index` from the list and from the lists kept in step.
  void RemoveAt(int index);

  // The designer name of the list.
  const std::string& Name() const { return list_; }
  const std::vector<std::string>& Entries() const { return controls_.Items(list_); }

 private:
  int find(const std::string& entry) const;

  ControlSet& controls_;
  std::string list_;
  std::vector<std::string> inStep_;
};

// Delphi's Trim: the characters up to the blank (controls included) cut off both ends.
std::string TrimBlanks(std::string_view text);

}  // namespace harvelo::editor
