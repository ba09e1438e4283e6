// The file commands of the main window (copy, rename, delete, pack, reindex, empty), the ASCII export and
// the closing of the table for the structure view.
#include "common/text/ascii_case.h"
#include "platform/tables/table_error.h"
#include "tablekeeper/model/main_frame_model.h"

namespace harvelo::tablekeeper {

namespace fs = std::filesystem;

const tables::TableFormat& MainFrameModel::Format() const {
  const tables::TableFormat* format = tables::formatFor(tableName_);
  if (!format) throw tables::TableError(tables::code::kUnsupported, "Keine dBase- oder Paradox-Tabelle: " + tableName_.string());
  return *format;
}

bool MainFrameModel::AskTargetTableName(const std::string& title, fs::path& name) {
  name.clear();
  std::string extension = tableName_.extension().string();
  if (!extension.empty()) extension = extension.substr(1, 3);
  SaveFileRequest request;
  request.title = title;
  request.defaultExtension = extension;
  request.filter = text::asciiUpper(extension) == "DBF" ? "dBase tables|*.dbf" : "Paradox tables|*.db";
  request.folder = tableName_.parent_path();
  auto chosen = ui_.AskSaveFile(request);
  if (!chosen) return false;
  fs::path target = *chosen;
  if (!target.has_extension()) target += "." + extension;
  if (!text::equalsIgnoringAsciiCase(target.extension().string(), "." + extension))
    throw tables::TableError(tables::code::kExtensionMismatch,
                             "Die Endung passt nicht zur Tabelle: " + target.string() +
                                 " (eine Tabelle behält ihre Endung ." + extension + ")");
  name = target;
  return true;
}

namespace {

// True when the folder of `target` holds a table file of that name in any letter case (a table that differs
// only in case would share the other's memo and index files).
bool tableNameTaken(const fs::path& target) {
  const std::string stem = text::asciiLower(target.stem().string());
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string ext = text::asciiLower(p.extension().string());
    if (text::asciiLower(p.stem().string()) != stem) continue;
    for (const char* member : {".dbf", ".dbt", ".mdx", ".db", ".px", ".mb"})
      if (ext == member) return true;
  }
  return false;
}

void refuseTakenName(const fs::path& target) {
  if (tableNameTaken(target))
    throw tables::TableError(tables::code::kTargetExists, "Eine Tabelle dieses Namens gibt es schon: " + target.string());
}

}  // namespace

void MainFrameModel::SelectFile(const fs::path& file) {
  if (file.parent_path() != folder_) ListBox1Change(file.parent_path());
  RereadFiles();
  FileListBoxesChange(file.filename().string());
}

void MainFrameModel::CopyBtnClick() {
  if (!table_) return;
  fs::path target;
  if (!AskTargetTableName(texts::kCopyTitle, target)) return;
  BusyCursor busy(ui_);
  refuseTakenName(target);
  table_->copyTo(target);
  RereadFiles();
  Changed();
}

void MainFrameModel::RenameBtnClick() {
  if (!table_) return;
  fs::path target;
  if (!AskTargetTableName(texts::kRenameTitle, target)) return;
  BusyCursor busy(ui_);
  const tables::TableFormat& format = Format();
  CloseTable();
  try {
    if (!text::equalsIgnoringAsciiCase(target.string(), tableName_.string())) refuseTakenName(target);
    format.renameTable(tableName_, target);
  } catch (...) {
    TryOpenExclusive(true, false);
    throw;
  }
  tableName_ = target;
  SelectFile(target);
}

void MainFrameModel::DeleteBtnClick() {
  if (!table_) return;
  if (!ui_.Confirm(texts::kConfirmDelete)) return;
  const tables::TableFormat& format = Format();
  CloseTable();
  try {
    format.deleteTable(tableName_);
  } catch (...) {
    TryOpenExclusive(true, true);
    throw;
  }
  tableName_.clear();
  RereadFiles();
  FileListBoxesChange("");
}

void MainFrameModel::RunTableOperation(const std::function<void(const tables::Progress&)>& operation, bool toFirst) {
  ProgressShown progress(ui_);
  BusyCursor busy(ui_);
  try {
    operation(session_.progress());
  } catch (...) {
    window_->reload();
    throw;
  }
  window_->reload(toFirst);
  DataSource1DataChange();
  // A file written anew belongs to whoever wrote it when the owner or group could not be passed on: say so.
  for (const std::string& note : table_->ownerNotes()) ui_.ShowInformation(note);
}

void MainFrameModel::PackBtnClick() {
  if (!table_) return;
  if (!ui_.ConfirmInformation(texts::kPackWarning)) return;
  if (window_->state() != tables::EditState::Browse) window_->post();
  RunTableOperation([this](const tables::Progress& progress) { table_->pack(progress); }, false);
}

void MainFrameModel::ReorgClick() {
  if (!table_) return;
  if (table_->indexes().empty()) {
    ui_.ShowInformation(texts::kNoIndexToRebuild);
    return;
  }
  if (!ui_.ConfirmInformation(texts::kReindexWarning)) return;
  if (window_->state() != tables::EditState::Browse) window_->post();
  const bool repaired = !table_->indexesInUse();
  RunTableOperation([this](const tables::Progress& progress) { table_->regenerateIndexes(progress); }, false);
  // A table opened without its indexes has them again: the index list offers them.
  if (repaired) FillIndexCombo();
}

void MainFrameModel::LeerenClick() {
  if (!table_) return;
  if (!ui_.Confirm(texts::kConfirmEmpty)) return;
  window_->cancel();
  RunTableOperation([this](const tables::Progress& progress) { table_->emptyTable(progress); }, true);
}

void MainFrameModel::ExportbtnClick() {
  if (!table_) return;
  // The warning is about commas inside values: values in quotes keep theirs.
  if (csv_ && !quote_ && !ui_.ConfirmInformation(texts::kCsvWarning)) return;
  SaveFileRequest request;
  request.title = texts::kExportTitle;
  request.filter = "ASCII|*.csv *.txt";
  request.fileName = csv_ ? "*.csv" : "*.txt";
  request.folder = folder_;
  request.overwritePrompt = true;
  auto file = ui_.AskSaveFile(request);
  if (!file) return;
  BusyCursor busy(ui_);
  if (window_->state() != tables::EditState::Browse) window_->post();
  try {
    writeAsciiExport(*table_, AsciiExportFormat{csv_, quote_}, *file);
  } catch (...) {
    window_->reload();
    throw;
  }
  // The export walked the table's cursor; the grid's current row is the record the user had.
  window_->reload();
  DataSource1DataChange();
}

}  // namespace harvelo::tablekeeper
