#pragma once
// The job editor without its window: one job file at a time, shown in the controls of the main form (held
// in a ControlSet by designer name). It opens or creates a job file and fills the form from it, checks the
// form and writes it back, saves it under another name, tells on "Close" whether the form holds something
// the file does not, and runs the buttons of the form. Everything shown to a person goes through
// EditorDialogs.
//
// A save writes the whole file at once (a temporary file beside it, then a rename): the file never holds a
// part of a save, and keys and sections the editor does not know keep their place and text; "save as" gives
// the new file the same text ("save" of the open file, written elsewhere), replacing whatever that file held.
// The file keeps its mode, and its owner and group where the saver may set them (the save says so when it
// could not); a temporary file that a stopped save left beside the job file is removed at the next open or
// save. Values are read and written whole, however long.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "common/cipher/varo_encryption.h"
#include "harveloconfig/model/control_set.h"
#include "harveloconfig/model/editor_dialogs.h"
#include "harveloconfig/model/editor_settings.h"
#include "harveloconfig/model/job_file_form.h"
#include "harveloconfig/model/save_checks.h"
#include "harveloconfig/model/search_list.h"

namespace harvelo {
class IniFile;
}

namespace harvelo::editor {

enum class Modification {
  Unchanged,  // every compared key equals the job file
  Changed,    // a compared key differs
  Unknown,    // the comparison could not be made (the scratch copy could not be written or read)
};

class JobEditor {
 public:
  // `programFolder` is the folder of the editor's program file.
  JobEditor(EditorDialogs& dialogs, EditorSettings settings, const std::filesystem::path& programFolder,
            PickerHooks pickers = {});
  ~JobEditor();
  JobEditor(const JobEditor&) = delete;
  JobEditor& operator=(const JobEditor&) = delete;

  ControlSet& Controls() { return controls_; }
  const ControlSet& Controls() const { return controls_; }
  // The editor's own settings (the pickers keep their geometry there).
  EditorSettings& Settings() { return settings_; }
  // The pickers behind the Add buttons and the double-clicks on the search lists.
  void SetPickers(PickerHooks pickers) { pickers_ = std::move(pickers); }
  // The program folder with a trailing "/".
  const std::string& ProgramFolder() const { return programFolder_; }
  bool HasJobFile() const { return jobIni_ != nullptr; }
  // Full path of the open job file; empty until one is open.
  const std::filesystem::path& JobFile() const { return jobFile_; }
  // The page shown (designer name).
  const std::string& CurrentPage() const { return controls_.Text("PageControl1"); }
  void ShowPage(const std::string& page) { controls_.SetText("PageControl1", page); }

  // The start of the form: the last job file (default harvelo.ini in the program folder) is loaded.
  void FormCreate();

  // Opens the job file (asking whether to create it when it does not exist) and fills the form. An existing
  // file is read and never written: one that cannot be read, is no job file (job_file_text.h) or cannot be
  // saved is refused with a message naming it. A new job is written by its first save (it becomes the
  // settings' last file then): declined at "Close", it leaves nothing behind. False when nothing was opened:
  // the previous file, the form and the settings stay as they were.
  bool LoadJobFile(const std::filesystem::path& name);
  // Checks the form and writes it into the open job file; unless silent, reports the save (and asks about an
  // Outlook source whose destination table is not the Outlook table). False when a check failed (its page is
  // shown with its message), the question was answered No, or the file could not be written (the error is
  // shown; the file is unchanged).
  bool SaveJobFile(bool silent);
  // Checks the form, writes the job into `name` as "save" would write it into the open file (the keys,
  // sections and comments the editor does not show included), replacing whatever `name` held, and makes that
  // the open job file. A failed check or write leaves the editor on the file it had.
  bool SaveJobFileAs(const std::filesystem::path& name);
  // Whether the form holds something the job file does not: an edit since the load (or the last save) that
  // the file does not hold, or a number box whose text was changed. A file that existed, loaded and closed
  // untouched, raises no question (an empty one too); a file made by the load does. The form is also left in
  // the scratch copy beside the job file (ScratchFileOf), unless a file the editor did not make has that name.
  Modification IsJobModified();

  // "Close": true when the form may close. Asks "Save before exit?" when the form was changed (or the check
  // could not tell); a save that fails keeps the form open with the edits.
  bool Button3Click();
  // A click on the button of that designer name.
  void Click(const std::string& button);
  // A double-click on the list of that designer name.
  void DoubleClick(const std::string& list);
  // A cell of the Tobit grid was selected.
  void SelectCell(int column, int row);

 private:
  // Makes `ini` (on `name`) the open job file: the path box follows, and the last-file setting with `remember`.
  void SwitchTo(std::unique_ptr<IniFile> ini, const std::filesystem::path& name, bool remember = true);
  // The text of a job and whether its file began with a byte-order mark.
  struct JobText {
    std::string text;
    bool byteOrderMark = false;
  };
  // Writes the form into `ini` in one replace: into the file's own text, or (with `base`, for "save as") into
  // that text with [Dummy], whatever the file held. A file that does not exist yet gets [Dummy] first.
  void WriteForm(IniFile& ini, const JobText* base);
  void RemoveSelected(SearchList list);
  void ReportCheck(const CheckFailure& failure);
  // The form as a save of it right after the load would leave the file (`existed`: the file was there before).
  void RememberLoadedForm(bool existed);
  // After a save: the file holds the form.
  void RememberSavedForm();
  // True when the form may be left: unchanged, or the question answered No, or Yes and the save succeeded.
  bool MayLeaveTheForm(const std::string& question);
  // An Outlook source writes the Outlook structure: asks before a save into another table name.
  bool ConfirmOutlookTable();
  // Where the file dialogs start: the open job's folder, else the program folder.
  std::filesystem::path DialogFolder() const;

  EditorDialogs& dialogs_;
  EditorSettings settings_;
  std::string programFolder_;
  PickerHooks pickers_;
  ControlSet controls_;
  TVaroEncryption crypt4_;    // decryption of the passwords read
  TVaroEncryption crypt4_2;   // encryption of the passwords written
  std::unique_ptr<IniFile> jobIni_;
  std::filesystem::path jobFile_;
  // The job file as a save of the untouched form would leave it (kept in memory, never written), made by the
  // load of a file that existed; dropped by a save, after which the file holds the form.
  std::unique_ptr<IniFile> loadedForm_;
  // The field maps and their counts as the file held them (a file that holds a job).
  std::unique_ptr<LoadedFieldMaps> loadedMaps_;
  // The texts of the number boxes after the load or the last save.
  std::map<std::string, std::string> numberTexts_;
};

// Lines of the help text on the "General settings" page.
const std::vector<std::string>& GeneralHelpText();

}  // namespace harvelo::editor
