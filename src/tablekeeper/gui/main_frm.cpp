/*
 * The main window: drive, folder and file lists in a splitter on the left; on the right the file
 * name, the index choice, the record panel, the command buttons, the navigator and a table grid.
 * Most user actions go to model_ through Guarded, which turns exceptions into messages and then
 * calls Sync. Sync rebuilds every widget from the model's state, and syncing_ keeps the widgets'
 * own change signals from going back into the model meanwhile. Record counting runs in steps on a
 * zero-interval timer. The grid model reads rows from the model's RecordWindow and is pointed at a
 * new one whenever the model's grid generation changes.
 */
#include "tablekeeper/gui/main_frm.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ini/ini_file.h"
#include "tablekeeper/gui/db_navigator.h"
#include "tablekeeper/gui/goto_dialog.h"
#include "tablekeeper/gui/qt_tablekeeper_ui.h"
#include "tablekeeper/gui/status_dialog.h"
#include "tablekeeper/gui/structure_form.h"
#include "tablekeeper/gui/table_grid_model.h"

namespace harvelo::tablekeeper::gui {

namespace fs = std::filesystem;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The rows whose values size the grid's columns when a table is shown.
constexpr int kRowsMeasured = 50;

}  // namespace

// SilentAbort ends an action without a message and only pops every override cursor; any other
// exception is shown as a message. Sync runs whatever the outcome, so the widgets show the model's
// state even after a failure, and a failure in Sync itself is reported on its own.
template <typename Handler>
void TMainFrm::Guarded(Handler&& handler) {
  try {
    handler();
  } catch (const SilentAbort&) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  } catch (const std::exception& e) {
    HandleAppException(e.what());
  } catch (...) {
    HandleAppException("Unbekannter Fehler");
  }
  try {
    Sync();
  } catch (const std::exception& e) {
    HandleAppException(e.what());
  }
}

// Without a ui, the window builds and owns a QtTablekeeperUi. model_ takes *ui_, and members are
// built in declaration order, so this works only while ownUi_ and ui_ are declared before model_
// in the class.
TMainFrm::TMainFrm(dbase::CallbackRegistry& session, Settings settings, TablekeeperUi* ui)
    : session_(session),
      settings_(std::move(settings)),
      ownUi_(ui ? nullptr : std::make_unique<QtTablekeeperUi>(this, nullptr)),
      ui_(ui ? ui : ownUi_.get()),
      model_(*ui_, session_) {
  setObjectName("MainFrm");
  setWindowTitle(texts::kCaption);
  // Every dialog this window opens (goto, structure, about) runs through ExecDialog, so replacing
  // it changes how all of them are shown.
  ExecDialog = [](QDialog& dialog) { return dialog.exec(); };

  auto* fileMenu = menuBar()->addMenu("&Datei");
  fileMenu->addAction("&Beenden", this, [this] { Schlieen1Click(); });
  auto* infoMenu = menuBar()->addMenu("&Info");
  infoMenu->addAction("über...", this, [this] { ber1Click(); });

  // The drive, folder and file lists on the left, as high as the window; on the right the commands above and
  // the navigator and the grid below, which take what the window grows by. The user can move the border
  // between the lists and the rest.
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  // Together with the minimum widths, this keeps the splitter from dragging either side down to
  // nothing.
  splitter->setChildrenCollapsible(false);
  setCentralWidget(splitter);
  auto* listsBox = new QWidget(splitter);
  auto* lists = new QVBoxLayout(listsBox);
  lists->setContentsMargins(6, 6, 2, 6);
  lists->setSpacing(4);
  drives_ = new QComboBox(listsBox);
  drives_->setObjectName("DriveComboBox1");
  drives_->setToolTip("Laufwerk auswählen");
  folders_ = new QListWidget(listsBox);
  folders_->setObjectName("ListBox1");
  folders_->setToolTip("Verzeichnis auswählen");
  files_ = new QListWidget(listsBox);
  files_->setObjectName("ListBox2");
  files_->setToolTip("Datei auswählen");
  lists->addWidget(drives_);
  lists->addWidget(folders_, 1);
  lists->addWidget(files_, 1);
  folders_->setMinimumHeight(60);
  files_->setMinimumHeight(60);
  listsBox->setMinimumWidth(120);

  auto* central = new QWidget(splitter);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(2, 6, 6, 6);
  layout->setSpacing(4);
  auto* right = new QVBoxLayout;
  fileNameInfo_ = new QLineEdit(texts::kFileMask, central);
  fileNameInfo_->setObjectName("FileNameInfo");
  fileNameInfo_->setToolTip("Telefonbuchname");
  fileNameInfo_->setReadOnly(true);
  fileNameInfo_->setEnabled(false);
  right->addWidget(fileNameInfo_);
  auto* orderRow = new QHBoxLayout;
  indexCombo_ = new QComboBox(central);
  indexCombo_->setObjectName("IndexCombo");
  indexCombo_->setToolTip("Index");
  indexCombo_->setMinimumWidth(130);
  orderRow->addWidget(indexCombo_, 1);
  panel1_ = new QLabel(texts::kPanelIdle, central);
  panel1_->setObjectName("Panel1");
  panel1_->setToolTip("Zeigt die Datensatznummer an");
  panel1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel1_->setAlignment(Qt::AlignCenter);
  panel1_->setMinimumWidth(150);
  orderRow->addWidget(panel1_, 1);
  right->addLayout(orderRow);

  auto* grid = new QGridLayout;
  grid->setSpacing(4);
  grid->addWidget(AddButton("CopyBtn", "Kopieren", "Datei kopieren"), 0, 0);
  grid->addWidget(AddButton("RenameBtn", "Umbenennen", "Datei unter anderem Namen abspeichern"), 0, 1);
  grid->addWidget(AddButton("DeleteBtn", "Löschen", "Datei löschen"), 0, 2);
  grid->addWidget(AddButton("SpeedButton2", "Goto", "Gehe zu Datensatznummer ..."), 0, 3);
  grid->addWidget(AddButton("PackBtn", "Packen",
                            "Gelöschte Datensätze endgültig entfernen (Vorher unbedingt Kopie anlegen!)"),
                  1, 0);
  grid->addWidget(AddButton("Reorg", "Reindex", "Indexe neu erstellen (Vorher unbedingt Kopie anlegen!)"), 1, 1);
  grid->addWidget(AddButton("Leeren", "Leeren", "Alle Datensätze werden gelöscht"), 1, 2);
  grid->addWidget(AddButton("Strukturbtn", "dB-Struktur", "Anzeigen  oder Drucken der Datenbankstruktur"), 1, 3);
  grid->addWidget(AddButton("Exportbtn", "ASCII-Export", "Export der angezeigten Datenbank sortiert nach Index"), 2, 0);
  auto* formats = new QHBoxLayout;
  csv_ = new QRadioButton("CSV", central);
  csv_->setObjectName("CSV");
  csv_->setToolTip("Export nach ASCII-File (Komma-Getrennt)");
  txt_ = new QRadioButton("TXT", central);
  txt_->setObjectName("TXT");
  txt_->setToolTip("Export nach ASCII-File (Tab-Getrennt)");
  // TXT starts checked. The csv_ toggled signal is connected later, so this initial state does not
  // reach the model.
  txt_->setChecked(true);
  formats->addWidget(csv_);
  formats->addWidget(txt_);
  grid->addLayout(formats, 2, 1);
  checkBox1_ = new QCheckBox("Einbetten in \" \"", central);
  checkBox1_->setObjectName("CheckBox1");
  checkBox1_->setToolTip("Felder in \"Anführungszeichen\" einbetten");
  grid->addWidget(checkBox1_, 2, 2, 1, 2);
  grid->addWidget(AddButton("Button1", "ASCII-Import", "Import aus ASCII nach dBase"), 3, 0);
  grid->addWidget(AddButton("Importbtn", "dBase-Import", "Import aus dBase nach dBase"), 3, 1);
  right->addLayout(grid);
  layout->addLayout(right);

  navigator_ = new DBNavigator(central);
  layout->addWidget(navigator_, 0, Qt::AlignLeft);
  grid_ = new QTableView(central);
  grid_->setObjectName("DBGrid1");
  gridModel_ = new TableGridModel(
      [this](const std::string& message) {
        // A failed read while painting: shown once the painting is over.
        if (errorQueued_) return;
        // Later failures before the timer fires are dropped, so a repaint over many unreadable
        // rows gives one message. The flag is cleared before the message is shown, so a later
        // failure is reported again.
        errorQueued_ = true;
        QTimer::singleShot(0, this, [this, message] {
          errorQueued_ = false;
          HandleAppException(message);
        });
      },
      this);
  grid_->setModel(gridModel_);
  // When the model replaces its record window, the grid model is pointed at the new one at once
  // rather than waiting for the next Sync.
  model_.OnGridReplaced = [this] { ShowGridWindow(); };
  countTimer_ = new QTimer(this);
  // At interval 0, each counting step runs once the event loop is free, so the window stays
  // responsive. The handler stops the timer and restarts it only while CountOnward returns false;
  // Sync starts it when the model has counting pending.
  countTimer_->setInterval(0);
  connect(countTimer_, &QTimer::timeout, this, [this] {
    countTimer_->stop();
    bool done = true;
    try {
      done = model_.CountOnward();
    } catch (const std::exception& e) {
      HandleAppException(e.what());  // shown once: the model stops counting (moves that need the count retry)
    }
    if (!done) {
      countTimer_->start();
      return;
    }
    // The panel, the rows and the navigator follow the count; the grid stays where the user scrolled it.
    panel1_->setText(q(model_.Panel1Caption()));
    gridModel_->Reload();
    SyncNavigator();
  });
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows are the font height plus 6 pixels, so a 16-pixel font gives 22-pixel rows.
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  grid_->verticalHeader()->setFixedWidth(14);
  grid_->horizontalHeader()->setSectionsMovable(true);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  layout->addWidget(grid_, 1);
  splitter->addWidget(listsBox);
  splitter->addWidget(central);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({180, 10000});
  // A grid edit reaches the model through Guarded, so a failed write shows a message and Sync
  // follows.
  gridModel_->OnEdited = [this] { Guarded([this] { model_.DataSource1DataChange(); }); };
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Row changes made by Sync itself (setCurrentIndex under syncing_) and those with no
            // open grid do not move the model.
            if (syncing_ || !current.isValid() || !model_.Grid()) return;
            Guarded([&] { model_.Navigate([&](RecordWindow& w) { w.moveTo(current.row()); }); });
          });
  navigator_->OnClick = [this](DBNavigator::Button b) { NavigatorClick(b); };

  connect(drives_, &QComboBox::activated, this, [this](int index) {
    ListBox1Change(drives_->itemData(index).toString().toStdString());
  });
  connect(folders_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    // Each folder item's text is indented and holds a single name; the full path it opens is in
    // its UserRole data.
    ListBox1Change(item->data(Qt::UserRole).toString().toStdString());
  });
  connect(files_, &QListWidget::currentTextChanged, this, [this](const QString& text) {
    if (syncing_) return;
    FileListBoxesChange(text.toStdString());
    // A mouse click goes on to select the clicked item after this change: once the click is handled, the
    // list shows the model's choice again (after a cancelled save question, the file still open).
    QTimer::singleShot(0, this, [this] {
      // syncing_ is set here because setCurrentRow emits currentTextChanged, which would otherwise
      // call FileListBoxesChange again.
      syncing_ = true;
      SyncFileList();
      syncing_ = false;
    });
  });
  connect(indexCombo_, &QComboBox::activated, this, [this](int index) {
    Guarded([&] { model_.IndexComboChange(indexCombo_->itemText(index).toStdString()); });
  });
  // These go straight to the model without Guarded or Sync. Only csv_ is wired: the two radio
  // buttons share a parent and are auto-exclusive, so checking TXT toggles csv_ off.
  connect(csv_, &QRadioButton::toggled, this, [this](bool on) { model_.SetCsvChecked(on); });
  connect(checkBox1_, &QCheckBox::toggled, this, [this](bool on) { model_.SetQuoteChecked(on); });
  connect(Button("CopyBtn"), &QPushButton::clicked, this, [this] { Guarded([this] { model_.CopyBtnClick(); }); });
  connect(Button("RenameBtn"), &QPushButton::clicked, this, [this] { Guarded([this] { model_.RenameBtnClick(); }); });
  connect(Button("DeleteBtn"), &QPushButton::clicked, this, [this] { Guarded([this] { model_.DeleteBtnClick(); }); });
  connect(Button("PackBtn"), &QPushButton::clicked, this, [this] { Guarded([this] { model_.PackBtnClick(); }); });
  connect(Button("Reorg"), &QPushButton::clicked, this, [this] { Guarded([this] { model_.ReorgClick(); }); });
  connect(Button("Leeren"), &QPushButton::clicked, this, [this] { Guarded([this] { model_.LeerenClick(); }); });
  connect(Button("Exportbtn"), &QPushButton::clicked, this,
          [this] { Guarded([this] { model_.ExportbtnClick(); }); });
  connect(Button("Button1"), &QPushButton::clicked, this, [this] {
    // Button1Click and ImportbtnClick are set from outside. While one is empty its button does
    // nothing, and Sync keeps it disabled.
    if (Button1Click) Guarded(Button1Click);
  });
  connect(Button("Importbtn"), &QPushButton::clicked, this, [this] {
    if (ImportbtnClick) Guarded(ImportbtnClick);
  });
  // These two open their own dialogs and wrap their work in Guarded themselves.
  connect(Button("SpeedButton2"), &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(Button("Strukturbtn"), &QPushButton::clicked, this, [this] { StrukturbtnClick(); });
}

TMainFrm::~TMainFrm() {
  // The grid must not read from a table that is gone.
  gridModel_->SetWindow(nullptr);
}

QPushButton* TMainFrm::AddButton(const char* name, const char* caption, const char* hint) {
  auto* b = new QPushButton(QString::fromUtf8(caption), this);
  b->setObjectName(name);
  b->setToolTip(QString::fromUtf8(hint));
  // buttons_ lets Button find a command button by object name; an unknown name gives nullptr.
  buttons_.push_back(b);
  return b;
}

QPushButton* TMainFrm::Button(const char* name) const {
  for (auto* b : buttons_)
    if (b->objectName() == name) return b;
  return nullptr;
}

void TMainFrm::SetStatusDialog(TdlgStatus* status) {
  status_ = status;
  // Only the UI the window built itself is given the status dialog; a ui passed in by the caller
  // is left as it is.
  if (auto* own = dynamic_cast<QtTablekeeperUi*>(ownUi_.get())) own->SetStatusDialog(status);
}

void TMainFrm::FormCreate(const fs::path& folder) {
  // The saved geometry and the drive list are set up before the model opens the folder. That runs
  // under Guarded, so its Sync fills the remaining widgets.
  WindowBounds bounds = settings_.readBounds();
  resize(bounds.width, bounds.height);
  move(bounds.left, bounds.top);
  FillDrives();
  Guarded([&] { model_.FormCreate(folder); });
}

void TMainFrm::HandleAppException(const std::string& message) {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  ui_->ShowMessage(message);
}

// ---- events -----------------------------------------------------------------------------------------

void TMainFrm::ListBox1Change(const fs::path& folder) {
  Guarded([&] { model_.ListBox1Change(folder); });
}

void TMainFrm::FileListBoxesChange(const std::string& file) {
  Guarded([&] { model_.FileListBoxesChange(file); });
}

void TMainFrm::SpeedButton2Click() {
  Guarded([this] {
    TForm2 dialog(model_.GotoLabel(), this);
    // The typed text goes to GotoRecord as it stands. A rejected dialog leaves the record where it
    // was.
    if (ExecDialog(dialog) == QDialog::Accepted) model_.GotoRecord(dialog.Edit1()->text().toStdString());
  });
}

void TMainFrm::StrukturbtnClick() {
  Guarded([this] {
    // The form lives until the lambda returns after its dialog closes. Its errors are reported
    // through OnError like the window's own.
    auto form = std::make_unique<TStructureForm>(model_.Table1(), this);
    form->OnError = [this](const std::string& message) { HandleAppException(message); };
    // The structure form opens at the main window's top-left position.
    form->move(pos());
    ExecDialog(*form);
  });
}

void TMainFrm::ber1Click() {
  QMessageBox box(QMessageBox::Information, "über tablekeeper für Win95/NT", texts::kAboutText, QMessageBox::Ok, this);
  ExecDialog(box);
}

// close() leads to closeEvent, where the model is given the settings and window bounds.
void TMainFrm::Schlieen1Click() { close(); }

void TMainFrm::closeEvent(QCloseEvent* event) {
  // closing stays false when FormClose throws anything other than IniWriteError. Guarded then
  // shows the message and the close is ignored, so the window stays open. An IniWriteError is
  // shown, the table is closed and the window still closes.
  bool closing = false;
  Guarded([&] {
    // normal is true only when the window is neither minimized, maximized nor full screen, telling
    // FormClose whether the bounds are those of the ordinary window.
    const bool normal = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    WindowBounds bounds{height(), width(), y(), x()};
    try {
      model_.FormClose(settings_, bounds, normal);
    } catch (const IniWriteError& e) {
      HandleAppException(e.what());  // the window still closes
      model_.CloseTable();
    }
    closing = true;
  });
  if (closing)
    event->accept();
  else
    event->ignore();
}

void TMainFrm::NavigatorClick(int button) {
  Guarded([&] {
    switch (button) {
      case DBNavigator::nbFirst: model_.Navigate([](RecordWindow& w) { w.first(); }); break;
      case DBNavigator::nbPrior: model_.Navigate([](RecordWindow& w) { w.prior(); }); break;
      case DBNavigator::nbNext: model_.Navigate([](RecordWindow& w) { w.next(); }); break;
      case DBNavigator::nbLast: model_.Navigate([](RecordWindow& w) { w.last(); }); break;
      case DBNavigator::nbInsert: model_.Navigate([](RecordWindow& w) { w.insert(); }); break;
      case DBNavigator::nbDelete: model_.DeleteRecord(); break;
      case DBNavigator::nbPost: model_.Navigate([](RecordWindow& w) { w.post(); }); break;
      case DBNavigator::nbCancel: model_.Navigate([](RecordWindow& w) { w.cancel(); }); break;
      default: break;
    }
  });
  // Focus goes back to the grid after any navigator click, so keyboard input reaches the grid
  // again.
  grid_->setFocus();
}

// ---- showing the model -------------------------------------------------------------------------------

void TMainFrm::Sync() {
  // syncing_ covers the whole rebuild, so signals emitted while the lists, the combo and the grid
  // are refilled do not go back to the model.
  syncing_ = true;
  setWindowTitle(q(model_.Caption()));
  FillFolders();
  SyncFileList();
  fileNameInfo_->setText(q(model_.FileNameInfoText()));
  // The combo is cleared and refilled on each Sync. activated is emitted only by user choice, so
  // this does not call IndexComboChange.
  indexCombo_->clear();
  for (const auto& item : model_.IndexItems()) indexCombo_->addItem(q(item));
  indexCombo_->setCurrentIndex(model_.IndexItemIndex());
  panel1_->setText(q(model_.Panel1Caption()));
  const ButtonStates& b = model_.Buttons();
  const std::pair<const char*, bool> states[] = {
      {"CopyBtn", b.CopyBtn},   {"SpeedButton2", b.SpeedButton2}, {"Exportbtn", b.Exportbtn},
      {"Strukturbtn", b.Strukturbtn}, {"PackBtn", b.PackBtn}, {"RenameBtn", b.RenameBtn},
      {"Reorg", b.Reorg},       {"Leeren", b.Leeren},           {"DeleteBtn", b.DeleteBtn},
      {"Button1", b.Button1 && Button1Click}, {"Importbtn", b.Importbtn && ImportbtnClick}};
  // Every name in states was added in the constructor, so Button never returns nullptr here.
  for (auto [name, on] : states) Button(name)->setEnabled(on);
  checkBox1_->setEnabled(b.CheckBox1);
  csv_->setEnabled(b.CSV);
  txt_->setEnabled(b.TXT);
  SyncGrid();
  syncing_ = false;
  // Counting starts only when the model has some left and the timer is not already running.
  if (model_.CountPending() && !countTimer_->isActive()) countTimer_->start();
}

void TMainFrm::SyncFileList() {
  QStringList names;
  for (const auto& f : model_.Files()) names << q(f);
  QStringList shown;
  for (int i = 0; i < files_->count(); ++i) shown << files_->item(i)->text();
  // The list is refilled only when the names differ, so an unchanged list keeps its scroll
  // position.
  if (names != shown) {
    files_->clear();
    files_->addItems(names);
  }
  // The list was just made equal to model_.Files(), so a position in it is also a row of files_. A
  // file that is not found gives the count, which clears the selection. For example, three files
  // with none selected gives 3, which is not below 3.
  int selected = static_cast<int>(std::find(model_.Files().begin(), model_.Files().end(), model_.SelectedFile()) -
                                  model_.Files().begin());
  if (selected < files_->count()) {
    files_->setCurrentRow(selected, QItemSelectionModel::ClearAndSelect);
  } else {
    files_->clearSelection();
    files_->setCurrentRow(-1);
  }
}

void TMainFrm::ShowGridWindow() {
  gridModel_->SetWindow(model_.Grid());
  // The remembered generation lets SyncGrid reset the grid model and the column widths only when
  // the model holds a new window.
  gridGeneration_ = model_.GridGeneration();
  SetColumnWidths();
}

void TMainFrm::SyncGrid() {
  RecordWindow* window = model_.Grid();
  if (gridGeneration_ != model_.GridGeneration())
    ShowGridWindow();
  else
    gridModel_->Reload();
  // A current row of -1 means no record, and then the grid's position is left alone. Otherwise the
  // grid keeps its column and moves to the window's row.
  if (window && window->currentRow() >= 0) {
    QModelIndex current = grid_->currentIndex();
    int column = current.isValid() ? current.column() : 0;
    QModelIndex target = gridModel_->index(window->currentRow(), column);
    // The index is set only when it differs, so an unchanged position emits no currentRowChanged.
    if (current != target) grid_->setCurrentIndex(target);
    grid_->scrollTo(target);
  }
  SyncNavigator();
}

void TMainFrm::SyncNavigator() {
  RecordWindow* w = model_.Grid();
  const bool open = w != nullptr;
  // Browse means no insert or edit is under way.
  const bool browsing = open && w->state() == tables::EditState::Browse;
  const bool writable = open && model_.Table1()->access() != tables::Access::ReadOnly;
  navigator_->SetEnabled(DBNavigator::nbFirst, open && !w->bof());
  navigator_->SetEnabled(DBNavigator::nbPrior, open && !w->bof());
  navigator_->SetEnabled(DBNavigator::nbNext, open && !w->eof());
  navigator_->SetEnabled(DBNavigator::nbLast, open && !w->eof());
  navigator_->SetEnabled(DBNavigator::nbInsert, writable && browsing);
  // With no window, writable is false and the check stops before w is read. Delete is enabled on a
  // current row, or whenever the window is not browsing.
  navigator_->SetEnabled(DBNavigator::nbDelete, writable && (w->currentRow() >= 0 || !browsing));
  // Post and Cancel are enabled only while an insert or edit is under way.
  navigator_->SetEnabled(DBNavigator::nbPost, open && !browsing);
  navigator_->SetEnabled(DBNavigator::nbCancel, open && !browsing);
}

void TMainFrm::SetColumnWidths() {
  RecordWindow* w = model_.Grid();
  if (!w) return;
  const QFontMetrics metrics(grid_->font());
  const auto& fields = w->table().fields();
  // Each column is as wide as its heading and the values of the rows shown first (read for the grid
  // anyway), at least as a field of ordinary letters needs, at most 30 wide letters.
  std::vector<int> widths(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The width in characters is 10 for dates, the field size up to 30, and 10 for a field without
    // a size. For example a size-8 field starts at the width of "nnnnnnnn", or of its name when
    // that is wider.
    int chars = fields[i].type == tables::FieldType::Date ? 10 : fields[i].size > 0 ? std::min(fields[i].size, 30) : 10;
    widths[i] = std::max(metrics.horizontalAdvance(QString(chars, 'n')), metrics.horizontalAdvance(q(fields[i].name)));
  }
  try {
    for (int r = 0; r < std::min(w->rowCount(), kRowsMeasured); ++r) {
      const auto& texts = w->row(r);
      for (std::size_t i = 0; i < fields.size() && i < texts.size(); ++i)
        widths[i] = std::max(widths[i], metrics.horizontalAdvance(q(texts[i])));
    }
  } catch (const std::exception&) {
    // A row that cannot be read is reported when the grid shows it.
  }
  // Each column is capped at 30 'W' widths and gets 12 pixels of margin. A value wider than that
  // is cut off in the grid.
  const int widest = metrics.horizontalAdvance(QString(30, 'W'));
  for (std::size_t i = 0; i < fields.size(); ++i)
    grid_->setColumnWidth(static_cast<int>(i), std::min(widths[i], widest) + 12);
}

void TMainFrm::FillDrives() {
  drives_->clear();
  // The root comes first, then the home folder unless it is the root, then each folder under
  // /media, /mnt and /run/media. Each item's data is the path that ListBox1Change receives.
  drives_->addItem("/", "/");
  QString home = QDir::homePath();
  if (home != "/") drives_->addItem(home, home);
  for (const char* base : {"/media", "/mnt", "/run/media"}) {
    QDir dir(base);
    for (const auto& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
      drives_->addItem(entry.absoluteFilePath(), entry.absoluteFilePath());
  }
}

void TMainFrm::FillFolders() {
  // The folder's path from the root down, then its subfolders, indented like a folder tree.
  QString current = q(model_.Folder().string());
  // The "shown" property holds the folder the list was built for, so Sync rebuilds the list only
  // when the model's folder has changed.
  if (folders_->property("shown").toString() == current) return;
  folders_->setProperty("shown", current);
  folders_->clear();
  // Example: for /usr/share/doc the items are "/", "usr" indented 2 spaces, "share" 4, "doc" 6,
  // then the subfolders of doc at 8. here ends on the "doc" item.
  QStringList parts = QDir::cleanPath(current).split('/', Qt::SkipEmptyParts);
  QString path = "/";
  auto add = [&](const QString& text, const QString& target, int depth) {
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + text, folders_);
    item->setData(Qt::UserRole, target);
    item->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    return item;
  };
  QListWidgetItem* here = add("/", "/", 0);
  for (int i = 0; i < parts.size(); ++i) {
    path = QDir::cleanPath(path + "/" + parts[i]);
    here = add(parts[i], path, i + 1);
  }
  QDir dir(current);
  for (const auto& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
    add(name, QDir::cleanPath(current + "/" + name), static_cast<int>(parts.size()) + 1);
  // The current folder's own item is selected, not one of its subfolders.
  folders_->setCurrentItem(here);
}

}  // namespace harvelo::tablekeeper::gui
