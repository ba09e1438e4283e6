/*
 * A dialog whose widgets are built in code; each button except Close runs its command through
 * guarded(). guarded() calls the ImportFormModel, shows any std::exception in a message box and
 * then calls sync(), which refills the labels, both field lists, the mapping grid and the button
 * states from the model. The widgets hold no state of their own between commands. The dialog is
 * also the model's ImportFormUi, so the model's messages, busy cursor and progress requests come
 * back here. Tests can take over the file dialog, the message boxes and the progress display by
 * setting the public function members.
 */
#include "tablekeeper/table_import/gui/fm_import.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace harvelo::tablekeeper::table_import_gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// "\r\n" is replaced first, so a CR LF pair becomes one line break rather than two.
QString boxText(const std::string& text) { return q(text).replace("\r\n", "\n").replace('\r', '\n'); }

// The button is made without a parent; adding it to a layout of the dialog gives it one.
QPushButton* button(const char* name, const QString& text, const QString& hint) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  b->setToolTip(hint);
  return b;
}

// "DBase|*.dbf|Paradox|*.db|*.*|*.*" as a Qt filter list.
QString qtFilter(const std::string& filter) {
  // Parts are taken in name|pattern pairs, and an odd last part is dropped. Example:
  // "DBase|*.dbf|Paradox|*.db|*.*|*.*" becomes "DBase (*.dbf);;Paradox (*.db);;*.* (*.*)".
  QStringList parts = q(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + parts[i + 1] + ")";
  return out.join(";;");
}

}  // namespace

// Only std::exception is caught; anything else passes on without the sync. After a failure every
// override cursor is popped, because a command that threw may have left the hourglass on.
template <typename Command>
void TfmImport::guarded(Command&& command) {
  try {
    command();
  } catch (const std::exception& e) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // A ShowMessage set by a test gets kind "error"; otherwise a modal box without an icon is
    // shown.
    ShowMessage ? ShowMessage("error", e.what()) : void(QMessageBox(QMessageBox::NoIcon, QApplication::applicationName(),
                                                                    boxText(e.what()), QMessageBox::Ok, this).exec());
  }
  // sync runs after success and failure alike, so the widgets show whatever state the model
  // reached.
  sync();
}

// The model gets the dialog as its ImportFormUi while every widget member is still unset, because
// model_ is built before the widgets.
TfmImport::TfmImport(QWidget* parent) : QDialog(parent), model_(*this) {
  setObjectName("fmImport");
  setWindowTitle(QStringLiteral("dBase und Paradox Import"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(538, 379);

  auto* sourceCaption = new QLabel(QStringLiteral("Quelle:"));
  sourceLabel_ = new QLabel;
  sourceLabel_->setObjectName("SourceFileLabel");
  auto* getSource = button("btnGetSource", QStringLiteral("..."), QStringLiteral("Quelldatei öffnen"));
  lbxSourceFields_ = new QListWidget;
  lbxSourceFields_->setObjectName("lbxSourceFields");
  auto* destinationCaption = new QLabel(QStringLiteral("Ziel:"));
  destinationLabel_ = new QLabel;
  destinationLabel_->setObjectName("DestinationFileLabel");
  auto* getDestination = button("btnGetDestination", QStringLiteral("..."), QStringLiteral("Zieldatei öffnen"));
  lbxDestinationFields_ = new QListWidget;
  lbxDestinationFields_->setObjectName("lbxDestinationFields");
  // The two "..." buttons are just as wide as their text plus 24 pixels.
  for (auto* b : {getSource, getDestination}) b->setFixedWidth(b->fontMetrics().horizontalAdvance("...") + 24);

  auto* upper = new QGridLayout;
  upper->addWidget(sourceCaption, 0, 0);
  upper->addWidget(sourceLabel_, 0, 1);
  upper->addWidget(getSource, 0, 2);
  upper->addWidget(destinationCaption, 0, 3);
  upper->addWidget(destinationLabel_, 0, 4);
  upper->addWidget(getDestination, 0, 5);
  // Each list spans the three columns of its caption, file label and button.
  upper->addWidget(lbxSourceFields_, 1, 0, 1, 3);
  upper->addWidget(lbxDestinationFields_, 1, 3, 1, 3);
  upper->setColumnStretch(1, 1);
  upper->setColumnStretch(4, 1);

  auto* add = button("btnAdd", QStringLiteral("↓"), QStringLiteral("Zu verknüpfende Felder nach unten"));
  auto* remove = button("btnRemove", QStringLiteral("↑"), QStringLiteral("Verknüpfte Felder rückgängig machen"));
  auto* equal = button("BitBtn2", QStringLiteral("&gleiche Feldnamen"), QStringLiteral("Gleiche Feldnamen verbinden"));
  auto* middle = new QHBoxLayout;
  middle->addWidget(add);
  middle->addWidget(remove);
  middle->addWidget(equal);
  middle->addStretch(1);

  // The grid starts at two rows; sync() sets the real count.
  StringGrid1_ = new QTableWidget(2, 2);
  StringGrid1_->setObjectName("StringGrid1");
  StringGrid1_->horizontalHeader()->hide();
  StringGrid1_->verticalHeader()->hide();
  StringGrid1_->setColumnWidth(0, 204);
  StringGrid1_->setColumnWidth(1, 211);
  StringGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1_->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1_->verticalHeader()->setDefaultSectionSize(StringGrid1_->fontMetrics().height() + 6);

  auto* left = new QVBoxLayout;
  // The field lists get three parts of the spare height and the mapping grid two.
  left->addLayout(upper, 3);
  left->addLayout(middle);
  left->addWidget(StringGrid1_, 2);

  auto* sort = button("BitBtn1", QStringLiteral("&Sortieren"), QStringLiteral("Felder der Quell- und Zieldatei sortieren"));
  ImportBtn_ = button("ImportBtn", QStringLiteral("&Import"), QStringLiteral("Import starten"));
  ClearBtn_ = button("ClearBtn", QStringLiteral("Reset"), QStringLiteral("Löschen der Verknüpfungen"));
  CloseBtn_ = button("CloseBtn", QStringLiteral("&Schließen"), QString());
  auto* right = new QVBoxLayout;
  for (auto* b : {sort, ImportBtn_, ClearBtn_}) right->addWidget(b);
  right->addStretch(1);
  right->addWidget(CloseBtn_);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(right);

  connect(getSource, &QPushButton::clicked, this, [this] { guarded([this] { btnGetSourceClick(); }); });
  connect(getDestination, &QPushButton::clicked, this, [this] { guarded([this] { btnGetDestinationClick(); }); });
  connect(add, &QPushButton::clicked, this, [this] { guarded([this] { btnAddClick(); }); });
  connect(remove, &QPushButton::clicked, this, [this] { guarded([this] { btnRemoveClick(); }); });
  connect(equal, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
  connect(sort, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
  connect(ClearBtn_, &QPushButton::clicked, this, [this] { guarded([this] { ClearBtnClick(); }); });
  connect(ImportBtn_, &QPushButton::clicked, this, [this] { guarded([this] { ImportBtnClick(); }); });
  // Close bypasses guarded; closeEvent then closes the tables under guarded.
  connect(CloseBtn_, &QPushButton::clicked, this, &QDialog::close);
  // The first sync fills the labels and sets which buttons start enabled from the model's initial
  // state.
  sync();
}

TfmImport::~TfmImport() {
  // Errors from closing are swallowed, because a destructor must not throw.
  try {
    model_.CloseTables();
  } catch (...) {
  }
}

void TfmImport::showEvent(QShowEvent* event) {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  QDialog::showEvent(event);
}

void TfmImport::closeEvent(QCloseEvent* event) {
  // The window closes even when closing the tables failed; the error is only shown.
  guarded([this] { model_.CloseTables(); });
  QDialog::closeEvent(event);
}

std::optional<std::filesystem::path> TfmImport::askFile(const char* title) {
  OpenFileRequest request{title, "DBase|*.dbf|Paradox|*.db|*.*|*.*", "*.dbf"};
  // A replacement ChooseFile receives the same request the Qt dialog would be built from.
  if (ChooseFile) return ChooseFile(request);
  QFileDialog dialog(this, q(request.title), QString(), qtFilter(request.filter));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.selectFile(q(request.fileName));
  // A cancelled dialog or an empty selection yields nothing, and the click handlers then leave the
  // model untouched.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

void TfmImport::btnGetSourceClick() {
  if (auto file = askFile("Bitte eine vorhandene Quell-Datei auswählen")) model_.ChooseSource(*file);
}

void TfmImport::btnGetDestinationClick() {
  if (auto file = askFile("Bitte eine vorhandene Ziel-Datei auswählen")) model_.ChooseDestination(*file);
}

void TfmImport::btnAddClick() {
  int source = lbxSourceFields_->currentRow(), destination = lbxDestinationFields_->currentRow();
  // Both lists need a current row that is also selected. sync() restores the current row without a
  // selection, so after any command the user must pick both fields again. A row of -1 ends the
  // test early, before currentItem() could be null.
  if (source < 0 || destination < 0 || !lbxSourceFields_->currentItem()->isSelected() ||
      !lbxDestinationFields_->currentItem()->isSelected())
    return;
  if (model_.Link(source, destination)) {
    // sync runs before selectRow so the grid already has the row count for the new link.
    sync();
    StringGrid1_->selectRow(static_cast<int>(model_.Links().count()) + 1);
  }
}

void TfmImport::btnRemoveClick() {
  int row = StringGrid1_->currentRow();
  // Grid row 0 is the header, so row 1 is link 0; the header and "no current row" (-1) are
  // ignored.
  if (row >= 1) model_.Unlink(row - 1);
}

void TfmImport::BitBtn2Click() { model_.LinkEqualNames(); }

void TfmImport::BitBtn1Click() { model_.Sort(); }

void TfmImport::ClearBtnClick() { model_.Reset(); }

// Progress is handed on as it is and may be empty.
void TfmImport::ImportBtnClick() { model_.Import(Progress); }

void TfmImport::sync() {
  sourceLabel_->setText(q(model_.SourceLabel()));
  destinationLabel_->setText(q(model_.DestinationLabel()));
  auto fill = [](QListWidget* list, const std::vector<std::string>& names) {
    int row = list->currentRow();
    list->clear();
    for (const auto& n : names) list->addItem(q(n));
    // The list keeps the row number, not the item: after a refill the same position is current
    // again if it still exists. NoUpdate makes it current without selecting it.
    if (row >= 0 && row < list->count()) list->setCurrentRow(row, QItemSelectionModel::NoUpdate);
  };
  fill(lbxSourceFields_, model_.Links().sourceFields());
  fill(lbxDestinationFields_, model_.Links().destinationFields());
  const auto& links = model_.Links().links();
  // One header row plus one blank row after the links. Example: 3 links give 5 rows, with links in
  // rows 1 to 3 and row 4 blank.
  StringGrid1_->setRowCount(static_cast<int>(links.size()) + 2);
  StringGrid1_->setItem(0, 0, new QTableWidgetItem(QStringLiteral("  Quelle")));
  StringGrid1_->setItem(0, 1, new QTableWidgetItem(QStringLiteral("  Ziel")));
  for (int r = 0; r < 2; ++r) {
    QFont bold = StringGrid1_->font();
    bold.setBold(true);
    StringGrid1_->item(0, r)->setFont(bold);
  }
  // The last pass (i == size) writes empty items into the trailing blank row.
  for (std::size_t i = 0; i <= links.size(); ++i) {
    int row = static_cast<int>(i) + 1;
    StringGrid1_->setItem(row, 0, new QTableWidgetItem(i < links.size() ? q(links[i].source) : QString()));
    StringGrid1_->setItem(row, 1, new QTableWidgetItem(i < links.size() ? q(links[i].destination) : QString()));
  }
  // All three enable states come from the model after each command.
  ImportBtn_->setEnabled(model_.ImportEnabled());
  ClearBtn_->setEnabled(model_.ResetEnabled());
  CloseBtn_->setEnabled(model_.CloseEnabled());
}

void TfmImport::ShowError(const std::string& text) {
  // When ShowMessage is set it gets a kind instead of a box; error, information and warning differ
  // only in that kind and in the box's icon.
  if (ShowMessage) return ShowMessage("error", text);
  QMessageBox(QMessageBox::Critical, QApplication::applicationName(), boxText(text), QMessageBox::Ok, this).exec();
}

void TfmImport::ShowInformation(const std::string& text) {
  if (ShowMessage) return ShowMessage("information", text);
  QMessageBox(QMessageBox::Information, QApplication::applicationName(), boxText(text), QMessageBox::Ok, this).exec();
}

void TfmImport::ShowWarning(const std::string& text) {
  if (ShowMessage) return ShowMessage("warning", text);
  QMessageBox(QMessageBox::Warning, QApplication::applicationName(), boxText(text), QMessageBox::Ok, this).exec();
}

void TfmImport::SetProgressVisible(bool visible) {
  // Without ShowProgress, show and hide requests are dropped.
  if (ShowProgress) ShowProgress(visible);
}

void TfmImport::SetBusy(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

}  // namespace harvelo::tablekeeper::table_import_gui
