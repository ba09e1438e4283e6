/*
 * Holds the picker's three edit values and turns the add button and a confirmed removal into
 * changes of the search list, with a status line.
 */
#include "harveloconfig/model/picker_selection.h"

namespace harvelo::editor {

void PickerSelection::Select(std::string entry, std::string entryId, std::string storeId) {
  edit1_ = std::move(entry);
  edit2_ = std::move(entryId);
  edit3_ = std::move(storeId);
}

SearchListOutcome PickerSelection::Button1Click() {
  SearchListOutcome outcome = list_.Add(edit1_, {edit2_, edit3_});
  if (outcome.kind == SearchListOutcome::Added) status_ = edit1_ + std::string(kAddedStatus);
  return outcome;
}

void PickerSelection::RemoveConfirmed(const SearchListOutcome& outcome) {
  // Only an AskRemove outcome carries an index to remove; any other outcome is ignored.
  if (outcome.kind != SearchListOutcome::AskRemove) return;
  list_.RemoveAt(outcome.index);
  status_ = edit1_ + std::string(kRemovedStatus);
}

}  // namespace harvelo::editor
