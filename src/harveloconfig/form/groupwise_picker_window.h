#pragma once
// The GroupWise address-book picker window (Tgw_conf_frm): the user's address books in ListBox1 on the
// right, the foreign books in ListBox2 at the bottom of the left panel (shown only).
#include "harveloconfig/form/picker_window.h"
#include "harveloconfig/model/groupwise_picker.h"

class QListWidget;

namespace harvelo::editor::form {

class Tgw_conf_frm : public PickerWindow {
  Q_OBJECT
 public:
  Tgw_conf_frm(GroupwiseConnection& connection, ControlSet& controls, EditorSettings& settings,
               PickerDialogs& dialogs, QWidget* parent = nullptr);
  GroupwisePicker& Picker() { return picker_; }
  QListWidget* ListBox1() const { return books_; }
  QListWidget* ListBox2() const { return foreign_; }

 protected:
  void FirstTick() override;

 private:
  void showBooks();

  GroupwisePicker picker_;
  QListWidget* books_ = nullptr;
  QListWidget* foreign_ = nullptr;
};

}  // namespace harvelo::editor::form
