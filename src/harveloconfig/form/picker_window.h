#pragma once
// What the three picker windows share: the top panel with the selected entry (Edit1), the left panel with
// Add, Remove and Finish, the browse area on the right, the status bar, the one-shot timer that starts the
// slow work once the window is on the screen, and the window's geometry in the editor's settings. Add and
// Remove run on the picker's selection (PickerSelection); the window asks and tells what their outcome
// carries.
#include <QDialog>
#include <string>
#include <string_view>
#include <utility>

#include "common/widgets/exception_guard.h"
#include "harveloconfig/model/editor_settings.h"
#include "harveloconfig/model/picker_geometry.h"
#include "harveloconfig/model/picker_selection.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class QVBoxLayout;

namespace harvelo::editor::form {

// What a picker asks of a person or tells one. Message boxes in the program, scripted answers in tests.
class PickerDialogs {
 public:
  virtual ~PickerDialogs() = default;
  // A question with Yes and No (confirmation); true for Yes.
  virtual bool AskConfirmation(QWidget* parent, const std::string& text) = 0;
  // A message with OK (information).
  virtual void ShowInformation(QWidget* parent, const std::string& text) = 0;
  // The application's error dialog.
  virtual void ShowError(QWidget* parent, const std::string& text) = 0;
};

class MessageBoxPickerDialogs : public PickerDialogs {
 public:
  bool AskConfirmation(QWidget* parent, const std::string& text) override;
  void ShowInformation(QWidget* parent, const std::string& text) override;
  void ShowError(QWidget* parent, const std::string& text) override;
};

// The editor's "\r" and "\r\n" line breaks as Qt's.
QString PickerText(std::string_view text);

class PickerWindow : public QDialog {
  Q_OBJECT
 public:
  // `prefix` names the geometry values ("oltree_", ...).
  PickerWindow(EditorSettings& settings, std::string_view prefix, PickerDialogs& dialogs, QWidget* parent);
  ~PickerWindow() override;

  // Whether the first timer tick has run (and ended).
  bool FirstTickDone() const { return tickDone_; }
  // Shows the selection (Edit1, the status bar) after the model changed it.
  virtual void ShowSelection();

  void Button1Click();  // Add
  void Button4Click();  // Remove

 protected:
  // The slow work of the first tick: connecting and loading.
  virtual void FirstTick() = 0;
  // Runs a handler so that no exception leaves it: a failure goes to the application's error dialog.
  template <typename Handler>
  void guarded(Handler&& handler);

  QWidget* Panel1() const { return panel1_; }
  QVBoxLayout* LeftColumn() const { return leftColumn_; }
  QVBoxLayout* TopColumn() const { return topColumn_; }
  // The picker's selection, given by the window once its model exists.
  void SetSelection(PickerSelection& selection) { selection_ = &selection; }
  // Puts the browse area (tree or list) on the right.
  void SetBrowseArea(QWidget* area);
  PickerDialogs& Dialogs() { return dialogs_; }

  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void runOutcome(const SearchListOutcome& outcome);
  void timerTick();

  PickerSelection* selection_ = nullptr;
  EditorSettings& settings_;
  std::string prefix_;
  PickerDialogs& dialogs_;
  QWidget* panel1_ = nullptr;
  QVBoxLayout* topColumn_ = nullptr;
  QVBoxLayout* leftColumn_ = nullptr;
  QWidget* browseHolder_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QTimer* timer_ = nullptr;
  bool placed_ = false;
  bool tickDone_ = false;
};

template <typename Handler>
void PickerWindow::guarded(Handler&& handler) {
  widgets::RunGuarded(std::forward<Handler>(handler),
                  [this](const std::string& message) { dialogs_.ShowError(this, message); });
}

}  // namespace harvelo::editor::form
