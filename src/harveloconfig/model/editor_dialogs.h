#pragma once
// Everything the job editor asks of a person or shows to one. The Qt form implements it with message boxes
// and file dialogs; tests implement it with scripted answers.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace harvelo::editor {

class EditorDialogs {
 public:
  virtual ~EditorDialogs() = default;
  // A plain question with the buttons Yes and No and no icon; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // A plain message box with OK.
  virtual void ShowMessage(const std::string& text) = 0;
  // The application's error dialog (a failure the editor could not carry out).
  virtual void ShowError(const std::string& text) = 0;
  // The open dialog ("open" and "new"): a name that does not exist may be typed. Nothing when cancelled.
  virtual std::optional<std::filesystem::path> ChooseJobFileToOpen(const std::filesystem::path& folder) = 0;
  // The save dialog ("save as"), which asks before overwriting. Nothing when cancelled.
  virtual std::optional<std::filesystem::path> ChooseJobFileToSave(const std::filesystem::path& folder,
                                                                   const std::filesystem::path& fileName) = 0;
};

// The pickers that fill the Outlook, Tobit and GroupWise lists. An empty hook does nothing (as the buttons do
// when the product is not installed).
struct PickerHooks {
  std::function<void()> addOutlookFolder;                 // "Add Contact Folder"
  std::function<void(int index)> showOutlookFolder;       // double-click on an entry of the Outlook list
  std::function<void()> addTobitArchive;                  // "Add other archives"
  std::function<void()> addGroupwiseBook;                 // "Add other contact folders", double-click on that list
};

}  // namespace harvelo::editor
