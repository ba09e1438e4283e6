#pragma once
// The picker windows with a folder tree: the Outlook folder picker (Toltreefrm) and the Tobit archive
// picker (Ttobit_tree). Both add the Stop button and the hint on long loading times to the left panel.
#include "harveloconfig/form/folder_tree_view.h"
#include "harveloconfig/form/picker_window.h"
#include "harveloconfig/model/outlook_picker.h"
#include "harveloconfig/model/tobit_picker.h"

namespace harvelo::editor::form {

// The shared part: the tree on the right, Stop on the left.
class TreePickerWindow : public PickerWindow {
  Q_OBJECT
 public:
  TreePickerWindow(EditorSettings& settings, std::string_view prefix, PickerDialogs& dialogs, QWidget* parent);
  FolderTreeView* TreeView1() const { return tree_; }

 protected:
  // The picker's model, given by the window once it exists: the tree shows its nodes and feeds the
  // openings, selections and Stop back.
  void SetPicker(FolderTreePicker& picker);

 private:
  FolderTreeView* tree_ = nullptr;
  FolderTreePicker* model_ = nullptr;
};

class Toltreefrm : public TreePickerWindow {
  Q_OBJECT
 public:
  Toltreefrm(OutlookConnection& connection, ControlSet& controls, EditorSettings& settings, PickerDialogs& dialogs,
             QWidget* parent = nullptr);
  OutlookPicker& Picker() { return picker_; }
  // The EntryID and StoreID of the selection (hidden Edit2, Edit3).
  QString Edit2() const;
  QString Edit3() const;
  void ShowSelection() override;

 protected:
  void FirstTick() override;
  void done(int result) override;

 private:
  OutlookPicker picker_;
  QLineEdit* edit2_ = nullptr;
  QLineEdit* edit3_ = nullptr;
};

class Ttobit_tree : public TreePickerWindow {
  Q_OBJECT
 public:
  Ttobit_tree(TobitConnection& connection, ControlSet& controls, EditorSettings& settings, PickerDialogs& dialogs,
              QWidget* parent = nullptr);
  TobitPicker& Picker() { return picker_; }

 protected:
  void FirstTick() override;

 private:
  TobitPicker picker_;
};

}  // namespace harvelo::editor::form
