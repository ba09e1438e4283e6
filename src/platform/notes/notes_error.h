#pragma once
#include "platform/automation/automation_error.h"

namespace harvelo::notes {

// Failure of a Notes session call or of the store behind it; the message names what was wrong.
using NotesError = automation::AutomationError;

}  // namespace harvelo::notes
