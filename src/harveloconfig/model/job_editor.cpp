#include "harveloconfig/model/job_editor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "common/cipher/stored_password.h"
#include "common/files/atomic_file.h"
#include "common/files/file_owner.h"
#include "common/ini/ini_file.h"
#include "common/ini/ini_file_io.h"
#include "common/ini/ini_value_rules.h"
#include "common/ini/job_file_keys.h"
#include "harveloconfig/model/control_table.h"
#include "harveloconfig/model/defaults_buttons.h"
#include "harveloconfig/model/job_file_form.h"
#include "harveloconfig/model/job_file_text.h"
#include "harveloconfig/model/modified_check.h"
#include "harveloconfig/model/save_checks.h"
#include "harveloconfig/model/selection_rules.h"

namespace harvelo::editor {
namespace {

namespace k = jobfile::keys;

// Why the job file cannot be saved, or nothing: marked read-only (no write permission for anyone; replacing
// it through a rename would otherwise succeed), not writable by this user, or in a folder where the save
// cannot write the new file it renames over the job file. Nothing is written to find out.
std::optional<std::string> WhyNotWritable(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;  // a new file
  if ((info.st_mode & 0222) == 0) return "the file is read-only";
  if (::access(path.c_str(), W_OK) != 0) return std::string(std::strerror(errno));
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return "its folder " + folder.string() + " is not writable (" + std::strerror(errno) + ")";
  }
  return std::nullopt;
}

// Why a job file that does not exist yet could not be made in its folder, or nothing.
std::optional<std::string> WhyNotCreatable(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return std::nullopt;
  return "cannot create " + path.string() + ": its folder " + folder.string() + " is not writable (" +
         std::strerror(errno) + ")";
}

void EnsureWritable(const std::filesystem::path& path) {
  if (auto reason = WhyNotWritable(path)) throw IniWriteError("cannot write " + path.string() + ": " + *reason);
}

// Why an existing file is not opened as the job file: it cannot be read, is no job file, or could not be saved
// (a job the editor could only show would lose every edit).
std::optional<std::string> WhyNotOpened(const std::filesystem::path& path) {
  ini_detail::FileRead read;
  ini_detail::readWholeFile(path, read);
  if (read.state != IniFileState::Readable) return "cannot read " + path.string() + ": " + read.error;
  if (auto reason = WhyNotAJobFile(read.bytes)) return path.string() + " is not a job file: " + *reason;
  if (auto reason = WhyNotWritable(path)) {
    return path.string() + " is not opened, as the editor could not save it: " + *reason +
           ". Open a copy of it, or give it (and its folder) write permission.";
  }
  return std::nullopt;
}

// What to tell when a save could not keep the owner or group the file had before (`before`; nothing when it
// did not exist).
std::optional<std::string> OwnerChange(const std::filesystem::path& path, const std::optional<struct stat>& before) {
  struct stat now {};
  if (!before || ::stat(path.c_str(), &now) != 0) return std::nullopt;
  return ownerNotKept("The job file " + path.string(), *before, now);
}

std::optional<struct stat> StatusOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

// The editor's view of a job file: values are read whole (the runner's readers cut them at 2,047 characters,
// but a save must not), and written so that the runner reads each exactly as the form holds it (in quotes where
// blanks at its ends or quotes around it count); a value the form left as it was keeps its written form.
std::unique_ptr<IniFile> JobIni(const std::filesystem::path& path) {
  auto ini = std::make_unique<IniFile>(path);
  ini->setMaxValueLength(IniFile::kWholeValues);
  ini->setExactValueWrites(true);
  return ini;
}

// The texts of the boxes whose number a save converts: a text that is no number saves the key's default, so
// the key alone cannot show that it was typed.
std::map<std::string, std::string> NumberBoxTexts(const ControlSet& c) {
  std::map<std::string, std::string> texts;
  for (const auto& spec : EditorControls()) {
    for (const auto& binding : spec.bindings) {
      if (binding.conversion == Conversion::Int || binding.conversion == Conversion::TextSavedAsInt) {
        texts[spec.name] = c.Text(spec.name);
      }
    }
  }
  return texts;
}

// Leaves the scratch copy (a batch on its path) beside the job file with the job file's permissions, unless a
// file the editor did not make holds that name: that file is left alone. Never throws.
void KeepScratchCopy(IniFile& scratch, const std::filesystem::path& jobFile) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(scratch.path(), error);
  if (std::filesystem::exists(status) && !IsScratchCopy(scratch.path())) {
    scratch.discardBatch();
    return;
  }
  try {
    scratch.commitBatch();
  } catch (const std::exception&) {
    scratch.discardBatch();
    return;
  }
  struct stat job {};
  if (::stat(jobFile.c_str(), &job) == 0) ::chmod(scratch.path().c_str(), job.st_mode & 07777);
}

std::string WithTrailingSlash(const std::filesystem::path& folder) {
  std::string text = folder.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace

const std::vector<std::string>& GeneralHelpText() {
  static const std::vector<std::string> lines{
      "Each copy of the synchronisation program uses the job file of its own name beside it:",
      "harvelo uses harvelo.ini, a copy named harvelo2 uses harvelo2.ini.",
      "Another job file is given with /ini: and an unattended run (open, run, end) with /auto.",
      "Examples:",
      "  harvelo /ini:/srv/harvelo/jobs/ldap.ini",
      "  harvelo /auto /ini:/srv/harvelo/jobs/night.ini",
      "A job file with a daily start time ([Defaults] Auto=HH:MM) runs every day at that time."};
  return lines;
}

JobEditor::JobEditor(EditorDialogs& dialogs, EditorSettings settings, const std::filesystem::path& programFolder,
                     PickerHooks pickers)
    : dialogs_(dialogs),
      settings_(std::move(settings)),
      programFolder_(WithTrailingSlash(programFolder)),
      pickers_(std::move(pickers)),
      crypt4_(makeStoredPasswordCipher(TActionType::atDecryption)),
      crypt4_2(makeStoredPasswordCipher(TActionType::atEncryption)) {
  AddDesignControls(controls_);
  controls_.SetItems("Memo1", GeneralHelpText());
  controls_.SetText("PageControl1", "TabSheet1");
  ResetTobitGrid(controls_);
  controls_.SetToggleHandler([this](const std::string& name) { RunToggleRule(controls_, name); });
}

JobEditor::~JobEditor() = default;

void JobEditor::FormCreate() {
  LoadJobFile(settings_.LastJobFile(std::filesystem::path(programFolder_) / "harvelo.ini"));
}

bool JobEditor::LoadJobFile(const std::filesystem::path& name) {
  std::error_code error;
  const bool exists = std::filesystem::exists(name, error);
  if (!exists && !dialogs_.AskYesNo(name.string() + " does not exist. Create a new one?")) return false;
  auto ini = JobIni(name);
  if (exists) {
    // Opening reads the file and nothing more: it is written on a save only.
    if (auto reason = WhyNotOpened(name)) {
      dialogs_.ShowError(*reason);
      return false;
    }
    removeStaleTemporaryFiles(name);  // copies of the job that a stopped save left beside it
  } else if (auto reason = WhyNotCreatable(name)) {
    dialogs_.ShowError(*reason);
    return false;
  }
  // A new job is made by its first save: until then nothing is written, and the settings keep the last file.
  SwitchTo(std::move(ini), name, exists);

  // One reading of the file for the whole load.
  jobIni_->beginBatch();
  try {
    LoadForm(*jobIni_, controls_, programFolder_, {crypt4_, crypt4_2});
  } catch (...) {
    jobIni_->discardBatch();
    throw;
  }
  jobIni_->discardBatch();
  RememberLoadedForm(exists);
  return true;
}

void JobEditor::RememberLoadedForm(bool existed) {
  loadedForm_.reset();
  loadedMaps_.reset();
  numberTexts_ = NumberBoxTexts(controls_);
  if (!existed) return;  // made now: the form holds the editor's defaults, a job still to be saved
  try {
    if (HoldsAJob(*jobIni_)) loadedMaps_ = std::make_unique<LoadedFieldMaps>(RememberFieldMaps(*jobIni_, controls_));
    auto untouched = JobIni(jobFile_);
    untouched->beginBatch();  // never committed: the save stays in memory
    SaveForm(*untouched, controls_, {crypt4_, crypt4_2}, loadedMaps_.get());
    loadedForm_ = std::move(untouched);
  } catch (const std::exception&) {
    // the close check then compares with the file alone
  }
}

void JobEditor::RememberSavedForm() {
  loadedForm_.reset();
  numberTexts_ = NumberBoxTexts(controls_);
  try {
    if (HoldsAJob(*jobIni_)) loadedMaps_ = std::make_unique<LoadedFieldMaps>(RememberFieldMaps(*jobIni_, controls_));
  } catch (const std::exception&) {
    loadedMaps_.reset();
  }
}

void JobEditor::SwitchTo(std::unique_ptr<IniFile> ini, const std::filesystem::path& name, bool remember) {
  jobIni_ = std::move(ini);
  jobFile_ = name;
  controls_.SetText("Edit1", jobFile_.string());
  if (remember) settings_.SetLastJobFile(jobFile_);
}

void JobEditor::WriteForm(IniFile& ini, const JobText* base) {
  EnsureWritable(ini.path());
  // A file the save makes begins with [Dummy], as one the editor created always did.
  const bool withDummy = base != nullptr || ini.state() == IniFileState::Missing;
  if (base != nullptr) {
    ini.beginBatchFromText(base->text, base->byteOrderMark);
  } else {
    ini.beginBatch();
  }
  try {
    if (withDummy) ini.writeString(k::Dummy::kSection, k::Dummy::Dummy.key, "");
    SaveForm(ini, controls_, {crypt4_, crypt4_2}, loadedMaps_.get());
    ini.commitBatch();
  } catch (...) {
    ini.discardBatch();
    throw;
  }
}

bool JobEditor::ConfirmOutlookTable() {
  if (!controls_.Checked("CheckBox69")) return true;
  const std::string table = controls_.Text("Edit177");
  if (ini_detail::foldName(table) == ini_detail::foldName(k::Ziel::TableName_outlook.programDefault)) return true;
  const std::string question =
      "The Outlook source fills a table of the Outlook structure (" +
      std::string(k::Ziel::TableName_outlook.programDefault) + "). The destination table \"" + table +
      "\" must be one, or not exist yet (harvelo then creates it): a phone-book table cannot take Outlook "
      "contacts.\rSave with the destination table \"" +
      table + "\"?";
  if (dialogs_.AskYesNo(question)) return true;
  ShowPage(std::string(kPageMapping));
  controls_.SetFocus("Edit177");
  return false;
}

void JobEditor::ReportCheck(const CheckFailure& failure) {
  ShowPage(failure.page);
  if (!failure.control.empty()) controls_.SetFocus(failure.control);
  dialogs_.ShowMessage(failure.message);
}

bool JobEditor::SaveJobFile(bool silent) {
  if (!jobIni_) return false;
  if (const auto failure = FirstFailingCheck(controls_)) {
    ReportCheck(*failure);
    return false;
  }
  if (!silent && !ConfirmOutlookTable()) return false;
  const auto before = StatusOf(jobFile_);
  try {
    WriteForm(*jobIni_, nullptr);
  } catch (const std::exception& e) {
    dialogs_.ShowError(e.what());
    return false;
  }
  settings_.SetLastJobFile(jobFile_);  // a new job becomes the last file at its first save
  RememberSavedForm();
  if (!silent) dialogs_.ShowMessage("Configuration saved as " + jobFile_.string());
  if (auto note = OwnerChange(jobFile_, before)) dialogs_.ShowMessage(*note);
  return true;
}

bool JobEditor::SaveJobFileAs(const std::filesystem::path& name) {
  if (const auto failure = FirstFailingCheck(controls_)) {
    ReportCheck(*failure);
    return false;
  }
  if (!ConfirmOutlookTable()) return false;
  auto ini = JobIni(name);
  const auto before = StatusOf(name);
  try {
    // The job as "save" would leave it: the open file's text with the form written into it, so that the keys,
    // sections and comments the editor does not show come along. Whatever `name` held is replaced.
    JobText base;
    if (jobIni_) base = {jobIni_->text(), jobIni_->hasByteOrderMark()};
    WriteForm(*ini, &base);
  } catch (const std::exception& e) {
    dialogs_.ShowError(e.what());
    return false;
  }
  SwitchTo(std::move(ini), name);
  RememberSavedForm();
  dialogs_.ShowMessage("Configuration saved as " + jobFile_.string());
  if (auto note = OwnerChange(jobFile_, before)) dialogs_.ShowMessage(*note);
  return true;
}

Modification JobEditor::IsJobModified() {
  if (!jobIni_) return Modification::Unchanged;
  try {
    const auto current = JobIni(jobFile_);
    if (current->state() != IniFileState::Readable) return Modification::Unknown;
    // The form as a save writes it, into a fresh scratch copy (keys an earlier check wrote must not count).
    auto scratch = JobIni(ScratchFileOf(jobFile_));
    scratch->beginBatchFromText(ScratchCopyHeader(jobFile_));
    SaveForm(*scratch, controls_, {crypt4_, crypt4_2}, loadedMaps_.get());
    const bool changed =
        NumberBoxTexts(controls_) != numberTexts_ || ScratchDiffersFromJob(*scratch, *current, loadedForm_.get());
    KeepScratchCopy(*scratch, jobFile_);
    return changed ? Modification::Changed : Modification::Unchanged;
  } catch (const std::exception&) {
    return Modification::Unknown;
  }
}

bool JobEditor::MayLeaveTheForm(const std::string& question) {
  if (IsJobModified() == Modification::Unchanged) return true;
  if (!dialogs_.AskYesNo(question)) return true;
  return SaveJobFile(false);
}

bool JobEditor::Button3Click() { return MayLeaveTheForm("Save before exit?"); }

std::filesystem::path JobEditor::DialogFolder() const {
  if (!jobFile_.empty() && jobFile_.has_parent_path()) return jobFile_.parent_path();
  return programFolder_;
}

void JobEditor::RemoveSelected(SearchList list) {
  const int index = controls_.ItemIndex(list.Name());
  if (index < 0 || index >= static_cast<int>(list.Entries().size())) return;
  if (!dialogs_.AskYesNo("Remove from search list?\r" + list.Entries()[static_cast<std::size_t>(index)])) return;
  list.RemoveAt(index);
}

void JobEditor::Click(const std::string& button) {
  if (button == "Button1" || button == "Button6") {
    const auto name = dialogs_.ChooseJobFileToOpen(DialogFolder());
    if (name && MayLeaveTheForm("Save changes to " + jobFile_.string() + " before opening " + name->string() + "?")) {
      LoadJobFile(*name);
    }
  } else if (button == "Button2") {
    if (jobIni_) {
      SaveJobFile(false);
    } else {
      Click("Button5");
    }
  } else if (button == "Button5") {
    if (auto name = dialogs_.ChooseJobFileToSave(DialogFolder(), jobFile_)) SaveJobFileAs(*name);
  } else if (button == "Button20") {
    RemoveSelected(SearchList::OutlookFolders(controls_));
  } else if (button == "Button16") {
    RemoveSelected(SearchList::TobitArchives(controls_));
  } else if (button == "Button19") {
    RemoveSelected(SearchList::GroupwiseBooks(controls_));
  } else if (button == "Button11") {
    if (pickers_.addOutlookFolder) pickers_.addOutlookFolder();
  } else if (button == "Button10") {
    if (pickers_.addTobitArchive) pickers_.addTobitArchive();
  } else if (button == "Button18") {
    if (pickers_.addGroupwiseBook) pickers_.addGroupwiseBook();
  } else {
    DefaultsContext context{controls_, programFolder_, jobIni_.get(), crypt4_,
                            [this](const std::string& page, const std::string& message) {
                              ReportCheck({page, message, {}});
                            }};
    RunDefaultsButton(button, context);
  }
}

void JobEditor::DoubleClick(const std::string& list) {
  if (list == "ListBox6") {
    const int index = controls_.ItemIndex(list);
    if (index >= 0 && pickers_.showOutlookFolder) pickers_.showOutlookFolder(index);
  } else if (list == "ListBox9") {
    if (pickers_.addGroupwiseBook) pickers_.addGroupwiseBook();
  }
}

void JobEditor::SelectCell(int column, int row) { StringGrid3SelectCell(controls_, column, row); }

}  // namespace harvelo::editor
