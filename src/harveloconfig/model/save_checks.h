#pragma once
// The checks of the form before a job file is saved, in their order. The first that fails names the page to
// show and the message; nothing is written then.
#include <optional>
#include <string>

#include "harveloconfig/model/control_set.h"

namespace harvelo::editor {

struct CheckFailure {
  std::string page;  // designer name of the page (TabSheet2 ...)
  std::string message;
  std::string control;  // the control at fault (designer name), brought into view; empty: the page alone
};

// The first failing check, or nothing when the form may be saved. The checks of a group or field look at the
// chosen source and destination only (UsedByChoice): a group that a box turned off left shown is not checked.
// After the completeness checks, every edit that holds a number (ControlSpec::number) and is in use must hold
// a valid one: its message names the field's label and the text (an empty edit saves the key's default).
std::optional<CheckFailure> FirstFailingCheck(const ControlSet& controls);

// The number of completeness checks (for tests that walk them all).
int SaveCheckCount();

}  // namespace harvelo::editor
