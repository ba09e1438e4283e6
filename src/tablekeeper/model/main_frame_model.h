#pragma once
// The main window of the table tool without its widgets: the chosen folder and table file, the open table
// `Table1` with the grid's rows, the command buttons' states (`Action`), the index list, the record-number
// panel, the goto command, the save question, and the file commands (copy, rename, delete, pack, reindex,
// empty) and the ASCII export. The Qt window shows this state and forwards its events here; tests drive it
// directly with scripted answers.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbase/callback_registry.h"
#include "platform/tables/table.h"
#include "tablekeeper/model/ascii_export.h"
#include "tablekeeper/model/record_window.h"
#include "tablekeeper/model/settings.h"
#include "tablekeeper/model/tablekeeper_ui.h"

namespace harvelo::tablekeeper {

// Enabled state of the command buttons, by their names on the window.
struct ButtonStates {
  bool CopyBtn = false, SpeedButton2 = false, Exportbtn = false, CheckBox1 = false, CSV = false, TXT = false;
  bool Strukturbtn = false, PackBtn = false, RenameBtn = false, Reorg = false, Leeren = false, DeleteBtn = false;
  bool Button1 = true, Importbtn = true;
  bool operator==(const ButtonStates&) const = default;
};

// Texts of the window.
namespace texts {
inline constexpr const char* kCaption = "Datenbanktools";
inline constexpr const char* kFileMask = "*.dbf";
inline constexpr const char* kPanelIdle = "Datensatznr.";
// Follows the record number while the open table is read-only (the user may not write it).
inline constexpr const char* kReadOnlyNote = " (schreibgeschützt)";
inline constexpr const char* kNaturalOrder = "Sortierung";
inline constexpr const char* kPrimaryOrder = "Primär *";
inline constexpr const char* kNoTable = "Sortierindex";
inline constexpr const char* kIndexOutOfDate = "Index zerstört, Datei muß reorganisiert werden";
inline constexpr const char* kConfirmDelete = "Wollen Sie die Datei wirklich löschen?";
inline constexpr const char* kConfirmEmpty = "Wollen Sie alle Datensätze wirklich löschen?";
inline constexpr const char* kConfirmDeleteRecord = "Datensatz löschen?";
// Titles of the save dialogs of copy, rename and export.
inline constexpr const char* kCopyTitle = "Kopieren: Name der Kopie";
inline constexpr const char* kRenameTitle = "Umbenennen: neuer Name der Tabelle";
inline constexpr const char* kExportTitle = "ASCII-Export: Name der Exportdatei";
extern const char* const kPackWarning;
extern const char* const kReindexWarning;
extern const char* const kNoIndexToRebuild;
extern const char* const kCsvWarning;
inline constexpr const char* kAboutCaption = "über tablekeeper für Win95/NT";
extern const char* const kAboutText;
extern const char* const kImportReminder;
extern const char* const kAsciiImportHint;
}  // namespace texts

// Where the user stands in the open table: its file, the order chosen in the index list and the current
// record, so that a command that has to close the table can bring the user back afterwards.
struct TablePlace {
  std::filesystem::path table;
  std::string order;  // the index list's entry
  std::optional<tables::Bookmark> record;
  int row = -1;
};

// The information after an open that repaired a table: the records dropped past the header's count, why,
// and the indexes rebuilt.
std::string RepairText(const std::filesystem::path& table, const tables::OpenRepair& repair);

class MainFrameModel {
 public:
  MainFrameModel(TablekeeperUi& ui, dbase::CallbackRegistry& session);
  ~MainFrameModel();
  MainFrameModel(const MainFrameModel&) = delete;
  MainFrameModel& operator=(const MainFrameModel&) = delete;

  // Called after every change of what the window shows.
  std::function<void()> OnChange;
  // Called whenever the grid's rows are replaced (a table opened, closed or failing to open): Grid() then
  // answers the new rows (or null), and the rows it answered before are freed only after the call. It comes
  // before any question or message, so that a grid repainted while one is shown never reads rows that are gone.
  std::function<void()> OnGridReplaced;

  // How tables are opened (tables::openTable unless replaced).
  using Opener = std::function<std::unique_ptr<tables::Table>(const std::filesystem::path&, tables::Access,
                                                              const tables::OpenOptions&)>;
  void SetOpener(Opener opener) { opener_ = std::move(opener); }

  // Creating the window: the folder is shown, the index list set for no table, the caption set.
  void FormCreate(const std::filesystem::path& folder);
  // Closing the window: the bounds are written when the window is neither minimised nor maximised, then the
  // table is closed (the save question may stop the close: SilentAbort).
  void FormClose(const Settings& settings, const WindowBounds& bounds, bool normalState);

  // Folder and file lists.
  void ListBox1Change(const std::filesystem::path& folder);
  const std::filesystem::path& Folder() const { return folder_; }
  // The table files of the folder (names ending in ".dbf" in any case), sorted.
  const std::vector<std::string>& Files() const { return files_; }
  void RereadFiles();
  const std::string& SelectedFile() const { return selectedFile_; }
  // Selecting a file (empty: none) opens it.
  void FileListBoxesChange(const std::string& file);

  // What the window shows.
  const std::string& Caption() const { return caption_; }
  // The file-name box: the file name (lower case, as the box shows it) and, while a table is open, its type
  // and level.
  std::string FileNameInfoText() const;
  const std::string& Panel1Caption() const { return panel1_; }
  const std::vector<std::string>& IndexItems() const { return indexItems_; }
  int IndexItemIndex() const { return indexItem_; }
  const ButtonStates& Buttons() const { return buttons_; }
  bool CsvChecked() const { return csv_; }
  void SetCsvChecked(bool csv) { csv_ = csv; }
  bool QuoteChecked() const { return quote_; }
  void SetQuoteChecked(bool quote) { quote_ = quote; }

  // The open table and its rows (null while no table is open).
  tables::Table* Table1() { return table_.get(); }
  RecordWindow* Grid() { return window_.get(); }
  // Names the grid's rows: a number that changes whenever they are replaced and never comes back (a new
  // RecordWindow may lie at the address of the one it replaces).
  std::uint64_t GridGeneration() const { return gridGeneration_; }
  const std::filesystem::path& TableName() const { return tableName_; }

  void Action(bool open);
  // Opens (or closes) Table1, exclusively first and shared when that is refused; read-only when the file
  // system refuses writing (the commands that write are then disabled, the panel says so).
  void TryOpenExclusive(bool active, bool exclusive, bool useIndexes = true);
  // Opens the file in TableName under the guard of a file selection: an index out of date is reported and the
  // table opened without its indexes for a reindex; a table file that does not exist stays silent. When the
  // open repaired the table (a change broken off), the user is told what it dropped and why (RepairText).
  void OpenTableGuarded();
  void FillIndexCombo();
  void IndexComboChange(const std::string& text);
  // False when the user cancelled the save question. A new row nobody typed into is dropped without one.
  bool CheckSave();
  // Closes Table1; SilentAbort when the save question was cancelled (the table then stays open).
  void CloseTable();
  // The record number panel for the grid's current row.
  void DataSource1DataChange();
  // The records of a table just opened are counted after its first rows are shown, a step at a time while
  // the window waits for input: CountOnward() counts one step and, once the count is exact, shows it in
  // the panel and the grid (true then).
  bool CountPending() const { return window_ && !countFailed_ && (!window_->countExact() || !countShown_); }
  bool CountOnward();

  // Navigator and grid: moves and edits of the current row; each updates the record number.
  void Navigate(const std::function<void(RecordWindow&)>& move);
  // The navigator's delete: asks first; true when the record was deleted.
  bool DeleteRecord();

  // Goto dialog (the label finishes the count).
  std::string GotoLabel();
  void GotoRecord(const std::string& edit1);

  // File commands and export.
  void CopyBtnClick();
  void RenameBtnClick();
  void DeleteBtnClick();
  void PackBtnClick();
  void ReorgClick();
  void LeerenClick();
  // Writes every field of the open table, in the table's order (whatever the grid shows); the user stays on
  // the record they had.
  void ExportbtnClick();

  // "ASCII-Import": the reminder, the name of the new table, `runWizard` with that name (the wizard; true when
  // it created the table), the hint how to go on when it did, and the new table opened. When the wizard made
  // no table, the table that was open before is opened again where the user was (silently nothing when none
  // was open and there is no table of that name).
  void Button1Click(const std::function<bool(const std::filesystem::path&)>& runWizard);
  // "dBase-Import": the reminder, the open table closed, then `showForm` (the import form, modal); afterwards
  // the table is opened again where the user was.
  void ImportbtnClick(const std::function<void()>& showForm);

 private:
  // Where the user stands in the open table (nothing while no table is open).
  std::optional<TablePlace> Place();
  // Closes the open table for a command that needs it closed (after the save question, which may stop the
  // command: SilentAbort); where the user stood, to come back to.
  std::optional<TablePlace> LeaveTable();
  // Opens the table of `place` again as a file selection does, in its order and on its record where the
  // table still shows it (else on its first row).
  void ReturnTo(const TablePlace& place);
  // `title`: the save dialog's title.
  bool AskTargetTableName(const std::string& title, std::filesystem::path& name);
  // Pack, reindex and empty: the operation runs with the progress dialog and the hourglass shown, and the
  // grid reads the table afresh afterwards (from its first row when `toFirst`).
  void RunTableOperation(const std::function<void(const tables::Progress&)>& operation, bool toFirst);
  const tables::TableFormat& Format() const;
  void AfterOpen();
  // Puts `window` in the place of the grid's rows and tells OnGridReplaced before the old rows are freed.
  void ReplaceGrid(std::unique_ptr<RecordWindow> window);
  void SelectFile(const std::filesystem::path& file);
  void Changed();

  TablekeeperUi& ui_;
  dbase::CallbackRegistry& session_;
  Opener opener_;
  std::filesystem::path folder_;
  std::vector<std::string> files_;
  std::string selectedFile_;
  std::string fileNameInfo_ = texts::kFileMask;

  std::filesystem::path tableName_;
  bool exclusive_ = false;
  std::unique_ptr<tables::Table> table_;
  std::unique_ptr<RecordWindow> window_;
  std::uint64_t gridGeneration_ = 0;
  // Cursor properties of the open table (cleared before every close).
  std::string typeText_;
  int level_ = 0;

  std::string caption_;
  std::string panel1_ = texts::kPanelIdle;
  bool countShown_ = false;  // the panel shows the exact count
  bool countFailed_ = false;  // the table could not be counted (an error was shown)
  std::vector<std::string> indexItems_;
  int indexItem_ = 0;
  ButtonStates buttons_;
  bool csv_ = false;
  bool quote_ = false;
};

}  // namespace harvelo::tablekeeper
