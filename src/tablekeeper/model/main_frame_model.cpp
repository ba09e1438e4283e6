/*
 * Holds the main window's state without its widgets: folder, file list, open table, the record
 * window behind the grid, index list, button states and status text. Tables are opened through
 * FileListBoxesChange, OpenTableGuarded and TryOpenExclusive, whose AfterOpen builds the grid and
 * refreshes the buttons, index list and record number. Every close goes through CloseTable, whose
 * CheckSave can end the action with SilentAbort. LeaveTable and ReturnTo bracket actions that need
 * the table closed. Each state change ends in Changed, which notifies OnChange.
 */
#include "tablekeeper/model/main_frame_model.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "common/text/ascii_case.h"
#include "platform/tables/table_error.h"

namespace harvelo::tablekeeper {

namespace fs = std::filesystem;

namespace texts {
const char* const kPackWarning =
    "Gehen Sie bitte sehr sorgfältig mit den Datenbanken um und legen\rSie vor den Aktionen unbedingt "
    "Sicherungskopien der Dateien an.\rDas Packen großer Dateien kann kann mehrere Minuten dauern!\rBitte haben "
    "Sie Geduld und brechen Sie keine Vorgänge ab!";
const char* const kReindexWarning =
    "Gehen Sie bitte sehr sorgfältig mit den Datenbanken um und legen\rSie vor den Aktionen unbedingt "
    "Sicherungskopien der Dateien an.\rDas Reindexieren großer Dateien kann kann mehrere Minuten dauern!\rBitte "
    "haben Sie Geduld und brechen Sie keine Vorgänge ab!";
const char* const kNoIndexToRebuild = "Die Tabelle hat keinen Index: es gibt keinen Index neu zu erstellen.";
const char* const kCsvWarning =
    "Sie haben das CSV Fornmat gewählt. Falls in Ihrer Datenbank \rKommas vorkommen, werden Sie verschieden lange "
    "Datensätze erhalten.\rBitte verwenden Sie die Einbett-Option für Anführungszeichen, oder\rwählen Sie das TXT "
    "Format (Tab-Getrennt).";
const char* const kAboutText = "tablekeeper: Pflege der dBase- und Paradox-Telefonbuchtabellen von Harvelo.";
}  // namespace texts

namespace {

// The integer value of a text, or `fallback` when it is not one.
int toIntDef(const std::string& text, int fallback) {
  // Only blanks are trimmed, and only at the ends: " 42 " gives 42, while "", "4x" and "4 2" give
  // the fallback.
  std::size_t a = 0, b = text.size();
  while (a < b && text[a] == ' ') ++a;
  while (b > a && text[b - 1] == ' ') --b;
  std::string t = text.substr(a, b - a);
  if (t.empty()) return fallback;
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(t.c_str(), &end, 10);
  // A number outside int, such as "3000000000", gives the fallback rather than a truncated value.
  if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX || !(std::isdigit(static_cast<unsigned char>(t.back()))))
    return fallback;
  return static_cast<int>(value);
}

}  // namespace

// The opener defaults to tables::openTable; TryOpenExclusive opens every table through it.
MainFrameModel::MainFrameModel(TablekeeperUi& ui, dbase::CallbackRegistry& session)
    : ui_(ui), session_(session), opener_(&tables::openTable) {}

MainFrameModel::~MainFrameModel() = default;

void MainFrameModel::Changed() {
  if (OnChange) OnChange();
}

void MainFrameModel::FormCreate(const fs::path& folder) {
  ListBox1Change(folder);
  FillIndexCombo();
  caption_ = texts::kCaption;
  Changed();
}

void MainFrameModel::FormClose(const Settings& settings, const WindowBounds& bounds, bool normalState) {
  // The bounds are saved only for a window in its normal state. Closing the table can still throw
  // SilentAbort if the user cancels the save question.
  if (normalState) settings.writeBounds(bounds);
  if (table_) CloseTable();
}

// ---- folder and files ------------------------------------------------------------------------------

void MainFrameModel::ListBox1Change(const fs::path& folder) {
  // Closing comes first, so cancelling the save question throws before the folder changes.
  if (table_) CloseTable();
  Action(false);
  folder_ = folder;
  selectedFile_.clear();
  fileNameInfo_ = texts::kFileMask;
  RereadFiles();
  Changed();
}

void MainFrameModel::RereadFiles() {
  files_.clear();
  std::error_code ec;
  // A folder that cannot be read, or an error while reading it, simply ends the list. Only regular
  // files ending in .dbf, in any letter case, are listed.
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::string name = it->path().filename().string();
    if (text::asciiLower(it->path().extension().string()) == ".dbf") files_.push_back(name);
  }
  // Names are sorted ignoring ASCII case, with the exact bytes breaking ties: "B.dbf" comes before
  // "b.dbf", and both before "c.dbf".
  std::sort(files_.begin(), files_.end(), [](const std::string& a, const std::string& b) {
    std::string la = text::asciiLower(a), lb = text::asciiLower(b);
    return la != lb ? la < lb : a < b;
  });
  // A selection whose file is no longer listed is dropped.
  if (std::find(files_.begin(), files_.end(), selectedFile_) == files_.end()) selectedFile_.clear();
}

void MainFrameModel::FileListBoxesChange(const std::string& file) {
  if (table_) CloseTable();
  selectedFile_ = file;
  fileNameInfo_ = file.empty() ? texts::kFileMask : file;
  // An empty name leaves the window without a table and with its buttons off.
  if (!file.empty()) {
    tableName_ = folder_ / file;
    OpenTableGuarded();
  } else {
    tableName_.clear();
    Action(false);
  }
  caption_ = tableName_.string();
  Changed();
}

std::string RepairText(const std::filesystem::path& table, const tables::OpenRepair& repair) {
  std::string text = table.filename().string() +
                     ": Eine Änderung an der Tabelle war mittendrin abgebrochen worden; beim Öffnen wurde sie "
                     "repariert.";
  // The line about dropped records is added only when some were dropped; the dropped count chooses
  // singular or plural.
  if (repair.droppedRecords > 0)
    text += "\r" + std::to_string(repair.droppedRecords) + (repair.droppedRecords == 1 ? " Datensatz" : " Datensätze") +
            " hinter den " + std::to_string(repair.keptRecords) +
            " im Dateikopf gezählten entfernt: die abgebrochene Änderung hatte " +
            (repair.droppedRecords == 1 ? "ihn" : "sie") + " geschrieben, aber nicht mehr gezählt.";
  if (repair.indexesRebuilt) text += "\rDie Indexe wurden neu erstellt.";
  return text;
}

std::optional<TablePlace> MainFrameModel::Place() {
  if (!table_ || !window_) return std::nullopt;
  TablePlace place;
  place.table = tableName_;
  // The order is kept only for a valid index item. The record is kept only when the window is
  // browsing and could position the table.
  if (indexItem_ >= 0 && indexItem_ < static_cast<int>(indexItems_.size()))
    place.order = indexItems_[static_cast<std::size_t>(indexItem_)];
  place.row = window_->currentRow();
  if (window_->state() == tables::EditState::Browse && window_->positionTable()) place.record = table_->bookmark();
  return place;
}

std::optional<TablePlace> MainFrameModel::LeaveTable() {
  if (!table_) return std::nullopt;
  // The save question comes before Place, so cancelling keeps the table open. Place needs the open
  // table, so it runs before CloseTable.
  if (!CheckSave()) {
    Changed();
    throw SilentAbort();
  }
  std::optional<TablePlace> place = Place();
  CloseTable();
  caption_ = texts::kCaption;
  selectedFile_.clear();
  fileNameInfo_ = texts::kFileMask;
  Action(false);
  return place;
}

void MainFrameModel::ReturnTo(const TablePlace& place) {
  if (table_) CloseTable();
  // Reopening takes the same path as a choice in the file list. If the table can no longer be
  // opened, the window stays without one.
  if (place.table.parent_path() != folder_) ListBox1Change(place.table.parent_path());
  RereadFiles();
  FileListBoxesChange(place.table.filename().string());
  if (!table_) return;
  // Item 0 is the order FillIndexCombo has just chosen, so only another order that still exists is
  // set again.
  if (!place.order.empty() && place.order != indexItems_.front() &&
      std::find(indexItems_.begin(), indexItems_.end(), place.order) != indexItems_.end())
    IndexComboChange(place.order);
  // The record is shown again only when a bookmark was kept and showRecord finds it.
  if (place.record && window_->showRecord(*place.record, place.row)) DataSource1DataChange();
  Changed();
}

void MainFrameModel::OpenTableGuarded() {
  try {
    // Opening is tried exclusive first; TryOpenExclusive itself falls back to shared or read-only
    // access.
    TryOpenExclusive(true, true);
    if (table_)
      if (auto repair = table_->repairedOnOpen()) ui_.ShowInformation(RepairText(tableName_, *repair));
  } catch (const tables::TableError& e) {
    // A table whose indexes are out of date is opened again without them, after a message.
    if (e.code() == tables::code::kIndexOutOfDate) {
      ui_.ShowMessage(texts::kIndexOutOfDate);
      // Without its indexes the table can still be looked at and reindexed.
      TryOpenExclusive(true, true, false);
      return;
    }
    std::error_code ec;
    // A table whose file no longer exists is not an error: the window just has no table.
    if (e.code() == tables::code::kFileNotFound && !fs::exists(tableName_, ec)) return;
    throw;
  }
}

std::string MainFrameModel::FileNameInfoText() const {
  std::string shown = fileNameInfo_;
  if (table_) shown += " / " + typeText_ + " v" + std::to_string(level_);
  // The box shows its text in lower case (ASCII letters and the German umlauts).
  std::string out = text::asciiLower(shown);
  // asciiLower leaves non-ASCII bytes alone. The three capital umlauts are two bytes each in
  // UTF-8, so they are replaced here byte pair by byte pair.
  static const std::pair<const char*, const char*> umlauts[] = {{"Ä", "ä"}, {"Ö", "ö"}, {"Ü", "ü"}};
  for (auto [upper, lower] : umlauts) {
    for (std::size_t at = out.find(upper); at != std::string::npos; at = out.find(upper, at)) out.replace(at, 2, lower);
  }
  return out;
}

// ---- open, close, buttons --------------------------------------------------------------------------

void MainFrameModel::Action(bool open) {
  const bool active = table_ != nullptr;
  const bool on = open && active;
  // Exclusive access is needed for pack, rename, reindex, empty and delete. The import buttons are
  // always on.
  const bool exclusive = on && table_->isExclusive();
  buttons_.CopyBtn = buttons_.SpeedButton2 = buttons_.Exportbtn = on;
  buttons_.CheckBox1 = buttons_.CSV = buttons_.TXT = on;
  // The structure view only reads the table's definitions: any open table will do.
  buttons_.Strukturbtn = on;
  buttons_.PackBtn = buttons_.RenameBtn = exclusive;
  buttons_.Reorg = buttons_.Leeren = buttons_.DeleteBtn = exclusive;
  buttons_.Button1 = buttons_.Importbtn = true;
  // Refilling the index list also resets its selection to item 0.
  FillIndexCombo();
  if (!active) panel1_ = texts::kPanelIdle;
  Changed();
}

void MainFrameModel::TryOpenExclusive(bool active, bool exclusive, bool useIndexes) {
  // Switching between exclusive and shared access needs the table closed, since access is chosen
  // when the table is opened.
  if (exclusive_ != exclusive) {
    if (table_) CloseTable();
    exclusive_ = exclusive;
  }
  bool readOnly = false;
  // readOnly is captured by reference so that the retries below can switch the access.
  auto setActive = [&] {
    if (!active) {
      if (table_) CloseTable();
      return;
    }
    if (table_) return;
    const tables::Access access = readOnly     ? tables::Access::ReadOnly
                                  : exclusive_ ? tables::Access::Exclusive
                                               : tables::Access::Shared;
    table_ = opener_(tableName_, access, tables::OpenOptions{useIndexes});
    AfterOpen();
  };
  // A failed open is retried, now shared if exclusive was asked for. A retry that fails with
  // kAccessDenied is tried once more read-only. Any later failure removes the grid, drops the
  // table and disables the buttons before rethrowing.
  try {
    setActive();
  } catch (const std::exception&) {
    if (exclusive) exclusive_ = false;
    try {
      try {
        setActive();
      } catch (const tables::TableError& e) {
        // A table the user may only read is opened read-only: it can be browsed, copied and exported.
        if (!active || e.code() != tables::code::kAccessDenied) throw;
        readOnly = true;
        setActive();
      }
    } catch (...) {
      ReplaceGrid(nullptr);
      table_.reset();
      Action(false);
      throw;
    }
  }
}

void MainFrameModel::ReplaceGrid(std::unique_ptr<RecordWindow> window) {
  // The old window lives until this method returns, so OnGridReplaced handlers can detach from it
  // while it still exists. gridGeneration_ counts each replacement.
  std::unique_ptr<RecordWindow> old = std::exchange(window_, std::move(window));
  ++gridGeneration_;
  if (OnGridReplaced) OnGridReplaced();
}

void MainFrameModel::AfterOpen() {
  // Type and level are read before FillIndexCombo, which looks at typeText_ to name item 0.
  typeText_ = table_->typeName();
  level_ = table_->level();
  ReplaceGrid(std::make_unique<RecordWindow>(*table_));
  countFailed_ = false;
  Action(true);
  FillIndexCombo();
  DataSource1DataChange();
}

void MainFrameModel::FillIndexCombo() {
  indexItems_.clear();
  if (table_) {
    indexItems_.push_back(texts::kNaturalOrder);
    // While the indexes are not in use, only item 0 is listed.
    if (table_->indexesInUse())
      for (const auto& name : table_->indexNames()) indexItems_.push_back(name);
    if (typeText_ == "PARADOX" && !table_->indexes().empty()) indexItems_[0] = texts::kPrimaryOrder;
  } else {
    indexItems_.push_back(texts::kNoTable);
  }
  indexItem_ = 0;
}

void MainFrameModel::IndexComboChange(const std::string& text) {
  if (!table_) return;
  auto it = std::find(indexItems_.begin(), indexItems_.end(), text);
  if (it != indexItems_.end()) indexItem_ = static_cast<int>(it - indexItems_.begin());
  // A pending edit is posted before the order changes, since the reload that follows reads the
  // rows again.
  if (window_->state() != tables::EditState::Browse) window_->post();
  // Both the primary-order and natural-order items mean an empty index name.
  table_->setIndexName(text == texts::kPrimaryOrder || text == texts::kNaturalOrder ? std::string() : text);
  window_->reload(true);
  DataSource1DataChange();
}

bool MainFrameModel::CheckSave() {
  if (!window_ || window_->state() == tables::EditState::Browse) return true;
  if (window_->untouchedNewRow()) {  // nothing to save: the new row is dropped
    window_->cancel();
    return true;
  }
  // Only Cancel returns false. Yes posts the pending change and No discards it.
  switch (ui_.AskSaveChanges()) {
    case SaveAnswer::Yes:
      window_->post();
      return true;
    case SaveAnswer::No:
      window_->cancel();
      return true;
    case SaveAnswer::Cancel: break;
  }
  return false;
}

void MainFrameModel::CloseTable() {
  if (!table_) return;
  if (!CheckSave()) {
    Changed();
    throw SilentAbort();
  }
  typeText_.clear();
  level_ = 0;
  // The record window was built on this table, so it is replaced before the table closes. Moving
  // table_ out leaves it null even when close throws.
  ReplaceGrid(nullptr);
  std::unique_ptr<tables::Table> closing = std::move(table_);
  closing->close();
}

void MainFrameModel::DataSource1DataChange() {
  if (!table_ || !window_) return;
  int count = window_->recordCount();
  std::string number;
  // Example: with recordCount 10 and recordCountBound 10, the new row shows "11 von 11".
  if (window_->state() == tables::EditState::Insert && window_->currentRow() == count) {
    // The new row, before it is stored (also after the table refused it): the number it gets then.
    number = std::to_string(std::uint64_t{table_->recordCountBound()} + 1);
    ++count;
  } else if (window_->bof()) {
    number = "1";
  } else if (window_->eof()) {
    number = std::to_string(count);
  } else {
    try {
      if (!window_->positionTable()) throw tables::TableError(0x2704, "no current record");
      number = std::to_string(table_->recordNumber());
    } catch (const std::exception&) {
      number = "???";
    }
  }
  panel1_ = number + " von " + std::to_string(count);
  if (table_->access() == tables::Access::ReadOnly) panel1_ += texts::kReadOnlyNote;
  // countShown_ records whether the count now shown is exact.
  countShown_ = window_->countExact();
  Changed();
}

bool MainFrameModel::CountOnward() {
  if (!CountPending()) return true;
  try {
    // A false result is passed on without a refresh; the panel is refreshed only after a step that
    // succeeded.
    if (!window_->countOnward()) return false;
  } catch (...) {
    countFailed_ = true;  // shown once; moves that need the count meet the error again
    throw;
  }
  DataSource1DataChange();
  return true;
}

void MainFrameModel::Navigate(const std::function<void(RecordWindow&)>& move) {
  if (!window_) return;
  try {
    // The panel is refreshed even when the move throws, so it shows where the window stopped.
    move(*window_);
  } catch (...) {
    DataSource1DataChange();
    throw;
  }
  DataSource1DataChange();
}

bool MainFrameModel::DeleteRecord() {
  // A negative current row means there is no row to delete.
  if (!window_ || window_->currentRow() < 0) return false;
  if (!ui_.Confirm(texts::kConfirmDeleteRecord)) return false;
  Navigate([](RecordWindow& w) { w.deleteCurrent(); });
  return true;
}

// ---- goto --------------------------------------------------------------------------------------------

std::string MainFrameModel::GotoLabel() {
  // An inexact count is settled first, so the label's upper bound is the real record count.
  if (window_ && !window_->countExact()) {
    window_->settleCount();
    DataSource1DataChange();
  }
  return "Gehe zu Datensatz (1 bis " + std::to_string(window_ ? window_->recordCount() : 0) + ")";
}

void MainFrameModel::GotoRecord(const std::string& edit1) {
  if (!window_) return;
  // Text that is not a number means 1, and numbers outside 1 to the count are ignored. Record n is
  // passed as moveBy(n - 1): "5" gives moveBy(4).
  int n = toIntDef(edit1, 1);
  window_->settleCount();
  if (n <= 0 || n > window_->recordCount()) return;
  BusyCursor busy(ui_);
  Navigate([n](RecordWindow& w) { w.moveBy(n - 1); });
}

}  // namespace harvelo::tablekeeper
