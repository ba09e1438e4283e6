#pragma once
// The job editor's pickers behind its Add buttons and list double-clicks: the editor's connections to
// Outlook, Tobit David and GroupWise (kept for the editor's lifetime) and the hooks that open the picker
// windows over them.
#include <functional>

#include "harveloconfig/model/editor_dialogs.h"
#include "harveloconfig/model/groupwise_picker.h"
#include "harveloconfig/model/outlook_connection.h"
#include "harveloconfig/model/tobit_picker.h"

namespace harvelo::editor::form {

class PickerDialogs;
class PickerWindow;
class TForm1;

struct PickerConnections {
  OutlookConnection outlook;
  TobitConnection tobit;
  GroupwiseConnection groupwise;
};

// The connections of the editor `form` to the products its environment configures.
PickerConnections ConnectionsFromEnvironment(TForm1& form);

// Shows a picker window until it closes (modal in the program; tests drive the window instead).
using ShowPicker = std::function<void(PickerWindow& window)>;
void ShowModally(PickerWindow& window);

// The hooks of `form`'s pickers; `connections` and `dialogs` must outlive the form.
PickerHooks MakePickerHooks(TForm1& form, PickerConnections& connections, PickerDialogs& dialogs,
                            ShowPicker show = ShowModally);

}  // namespace harvelo::editor::form
