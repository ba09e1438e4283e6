#pragma once
// The job editor's main window: the top panel with the file commands, the six pages with every control of
// the control table, and the status bar. It shows the editor's controls (JobEditor) and feeds what a person
// does back into them; the rules, checks and file work are the editor's. Every handler runs guarded: an
// exception is shown by the application's error dialog and never reaches Qt's event loop.
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "harveloconfig/model/control_set.h"
#include "harveloconfig/model/editor_dialogs.h"
#include "harveloconfig/model/job_editor.h"

class QCloseEvent;

namespace harvelo {
class TWPlacreg;
}

namespace harvelo::editor::form {

class ControlWidgets;

class TForm1 : public QWidget, public EditorDialogs, private ControlObserver {
  Q_OBJECT
 public:
  TForm1(EditorSettings settings, const std::filesystem::path& programFolder, PickerHooks pickers = {},
         QWidget* parent = nullptr);
  ~TForm1() override;

  // The start of the form: placement, caption, the last job file.
  void FormCreate();

  JobEditor& Editor() { return *editor_; }
  // The widget of a control by its designer name.
  QWidget* Control(const std::string& name) const;
  TWPlacreg* Placement() const { return placement_; }
  // Shows the page (designer name) as the editor does.
  void ShowPage(const std::string& page);

  // --- EditorDialogs (message boxes and file dialogs)
  bool AskYesNo(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  std::optional<std::filesystem::path> ChooseJobFileToOpen(const std::filesystem::path& folder) override;
  std::optional<std::filesystem::path> ChooseJobFileToSave(const std::filesystem::path& folder,
                                                           const std::filesystem::path& fileName) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ControlChanged(const std::string& name, ControlAspect aspect) override;
  void connectControls();
  void showAllControls();
  void showControl(const std::string& name, ControlAspect aspect);
  template <typename Handler>
  void guarded(Handler&& handler);

  std::unique_ptr<JobEditor> editor_;
  std::unique_ptr<ControlWidgets> widgets_;
  TWPlacreg* placement_ = nullptr;
  bool updating_ = false;   // the view is being set from the editor's controls
  bool closing_ = false;    // Close approved: the close event goes through
};

}  // namespace harvelo::editor::form
