#pragma once
// The "Set defaults" buttons of the editor's groups, the help button of the Wendrix names group and the
// editing rule of the Tobit field grid. The buttons only change controls; nothing reaches the job file until
// the user saves.
#include <functional>
#include <string>

#include "common/cipher/varo_encryption.h"
#include "harveloconfig/model/control_set.h"

namespace harvelo {
class IniFile;
}

namespace harvelo::editor {

struct DefaultsContext {
  ControlSet& controls;
  std::string programFolder;     // ends with "/"
  const IniFile* jobIni = nullptr;  // the open job file (nullptr: none)
  TVaroEncryption& decrypt;
  // Shows the page and the message of a precondition that failed.
  std::function<void(const std::string& page, const std::string& message)> report;
};

// Runs the button of that designer name; false when it is not a defaults or help button.
bool RunDefaultsButton(const std::string& name, DefaultsContext& context);

// The Tobit grid's cell-selection rule: column 0, row 0 and the Info1 row cannot be edited.
void StringGrid3SelectCell(ControlSet& controls, int column, int row);

// Lines of the "Outlook fields help" memo.
const std::vector<std::string>& OutlookFieldsHelp();

}  // namespace harvelo::editor
