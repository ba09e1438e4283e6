#include "harveloconfig/form/picker_hooks.h"

#include <QApplication>

#include "harveloconfig/form/editor_form.h"
#include "harveloconfig/form/groupwise_picker_window.h"
#include "harveloconfig/form/tree_picker_window.h"

namespace harvelo::editor::form {
namespace {

const std::string& EntryAt(const ControlSet& controls, const char* list, int index) {
  static const std::string none;
  const auto& items = controls.Items(list);
  return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)] : none;
}

}  // namespace

PickerConnections ConnectionsFromEnvironment(TForm1& form) {
  return {OutlookConnection(form.Editor().Settings(), form, OutlookSetting::FromEnvironment(),
                            [] { QApplication::processEvents(); }),
          TobitConnection::FromEnvironment(), GroupwiseConnection::FromEnvironment()};
}

void ShowModally(PickerWindow& window) { window.exec(); }

PickerHooks MakePickerHooks(TForm1& form, PickerConnections& connections, PickerDialogs& dialogs, ShowPicker show) {
  JobEditor& editor = form.Editor();
  PickerHooks hooks;
  hooks.addOutlookFolder = [&, show] {
    if (!connections.outlook.Connect()) return;
    Toltreefrm picker(connections.outlook, editor.Controls(), editor.Settings(), dialogs, &form);
    picker.Picker().SetSelectableType(outlook::kContactItem);
    show(picker);
  };
  hooks.showOutlookFolder = [&, show](int index) {
    if (!connections.outlook.Connect()) return;
    Toltreefrm picker(connections.outlook, editor.Controls(), editor.Settings(), dialogs, &form);
    const ControlSet& controls = editor.Controls();
    picker.Picker().Selection().Select(EntryAt(controls, "ListBox6", index), EntryAt(controls, "ListBox7", index),
                                       EntryAt(controls, "ListBox8", index));
    picker.ShowSelection();
    picker.Picker().SetSelectableType(outlook::kContactItem);
    show(picker);
  };
  hooks.addTobitArchive = [&, show] {
    Ttobit_tree picker(connections.tobit, editor.Controls(), editor.Settings(), dialogs, &form);
    show(picker);
  };
  hooks.addGroupwiseBook = [&, show] {
    Tgw_conf_frm picker(connections.groupwise, editor.Controls(), editor.Settings(), dialogs, &form);
    show(picker);
  };
  return hooks;
}

}  // namespace harvelo::editor::form
