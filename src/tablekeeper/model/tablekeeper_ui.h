#pragma once
// What the table tool's commands ask of a person and show to one: message boxes, the save question, file
// names, the hourglass and the progress dialog. The Qt windows implement it; tests answer from a script.
#include <filesystem>
#include <optional>
#include <string>

namespace harvelo::tablekeeper {

// A save dialog: title, filter ("dBase tables|*.dbf"), default extension without dot, preset file name,
// folder, and whether an existing file is to be confirmed.
struct SaveFileRequest {
  std::string title;
  std::string filter;
  std::string defaultExtension;
  std::string fileName;
  std::filesystem::path folder;
  bool overwritePrompt = false;
};

enum class SaveAnswer { Yes, No, Cancel };

class TablekeeperUi {
 public:
  virtual ~TablekeeperUi() = default;

  // An information box with OK and Cancel; true for OK. Line breaks are "\r".
  virtual bool ConfirmInformation(const std::string& text) = 0;
  // A confirmation box with OK and Cancel; true for OK.
  virtual bool Confirm(const std::string& text) = 0;
  // "Save changes?" with Yes, No and Cancel.
  virtual SaveAnswer AskSaveChanges() = 0;
  // A plain message box with OK.
  virtual void ShowMessage(const std::string& text) = 0;
  // An information box with OK.
  virtual void ShowInformation(const std::string& text) { ShowMessage(text); }
  // The chosen file (a full path), nothing when the dialog was cancelled.
  virtual std::optional<std::filesystem::path> AskSaveFile(const SaveFileRequest& request) = 0;
  // The hourglass cursor on and off.
  virtual void SetBusy(bool busy) = 0;
  // Shows or hides the progress dialog.
  virtual void SetProgressVisible(bool visible) = 0;
};

// Switches a state of the user interface on while it lives (the hourglass, the progress dialog).
template <void (TablekeeperUi::*Set)(bool)>
class UiStateShown {
 public:
  explicit UiStateShown(TablekeeperUi& ui) : ui_(ui) { (ui_.*Set)(true); }
  ~UiStateShown() { (ui_.*Set)(false); }
  UiStateShown(const UiStateShown&) = delete;
  UiStateShown& operator=(const UiStateShown&) = delete;

 private:
  TablekeeperUi& ui_;
};

using BusyCursor = UiStateShown<&TablekeeperUi::SetBusy>;
using ProgressShown = UiStateShown<&TablekeeperUi::SetProgressVisible>;

// Stops a command without a message (the engine's silent abort).
class SilentAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace harvelo::tablekeeper
