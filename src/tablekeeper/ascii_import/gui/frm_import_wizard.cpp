#include "tablekeeper/ascii_import/gui/frm_import_wizard.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "tablekeeper/ascii_import/gui/character_grid_view.h"
#include "tablekeeper/ascii_import/gui/qt_import_questions.h"
#include "tablekeeper/ascii_import/gui/text_grid_models.h"

namespace harvelo::tablekeeper::wizard {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

const char* const kPageTitles[] = {"Fest oder Getrennt", "Trennzeichen", "Spalten", "Datentypen"};

QLabel* pageTitle(int page) {
  auto* title = new QLabel(QString::fromUtf8(kPageTitles[page]));
  QFont font = title->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.2);
  title->setFont(font);
  return title;
}

QTableView* gridView(const char* name) {
  auto* view = new QTableView;
  view->setObjectName(name);
  view->horizontalHeader()->hide();
  view->verticalHeader()->hide();
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  return view;
}

// Column 0 as wide as the text of the largest row number, the others as their widest text, plus 10 pixels
// (measured in bold, as the headings are drawn).
void sizeColumns(QTableView* view, FieldGridModel* model, int minimum) {
  QFont boldFont = view->font();
  boldFont.setBold(true);
  QFontMetrics bold(boldFont);
  view->setColumnWidth(0, bold.horizontalAdvance(QString::number(model->rowCount())) + 10);
  for (int c = 1; c < model->columnCount(); ++c)
    view->setColumnWidth(c, std::max(minimum, bold.horizontalAdvance(model->widestText(c)) + 10));
}

QLabel* previewCaption(QWidget* buddy) {
  auto* label = new QLabel(QStringLiteral("&Vorschau"));
  label->setBuddy(buddy);
  return label;
}

}  // namespace

template <typename Command>
void TfrmImportWizard::guarded(Command&& command) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    command();
  } catch (const std::exception& e) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), QString::fromUtf8(e.what()), QMessageBox::Ok, this);
    box.setObjectName("ErrorMessage");
    box.exec();
    return;
  }
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

TfrmImportWizard::TfrmImportWizard(const ImportWizardSettings& settings, QWidget* parent, ImportQuestions* questions)
    : QDialog(parent), settings_(settings) {
  setObjectName("frmImportWizard");
  if (!questions) {
    ownQuestions_ = std::make_unique<QtImportQuestions>(this, [this](int percent) { showProgress(percent); });
    questions = ownQuestions_.get();
  }
  questions_ = questions;
  resize(632, 424);

  notebook_ = new QStackedWidget;
  notebook_->setObjectName("Notebook");
  notebook_->addWidget(buildFormatPage());
  notebook_->addWidget(buildDelimiterPage());
  notebook_->addWidget(buildColumnPage());
  notebook_->addWidget(buildTypePage());

  progressPanel_ = new QFrame;
  progressPanel_->setObjectName("ProgressPanel");
  progressPanel_->setFrameShape(QFrame::StyledPanel);
  auto* progressLayout = new QHBoxLayout(progressPanel_);
  progressLayout->addWidget(new QLabel(QStringLiteral("Processing, bitte warten....")));
  gauge_ = new QProgressBar;
  gauge_->setObjectName("Gauge");
  progressLayout->addWidget(gauge_, 1);
  progressPanel_->hide();

  back_ = new QPushButton(QStringLiteral("&Zurück"));
  back_->setObjectName("bBack");
  next_ = new QPushButton(QStringLiteral("&Weiter"));
  next_->setObjectName("bNext");
  next_->setDefault(true);
  finish_ = new QPushButton(QStringLiteral("&Fertig"));
  finish_->setObjectName("bFinish");
  cancel_ = new QPushButton(QStringLiteral("Cancel"));
  cancel_->setObjectName("bCancel");
  auto* help = new QPushButton(QStringLiteral("&Hilfe"));
  help->hide();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(help);
  buttons->addStretch(1);
  for (auto* b : {back_, next_, finish_, cancel_}) buttons->addWidget(b);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(notebook_, 1);
  layout->addWidget(progressPanel_);
  layout->addLayout(buttons);

  connect(back_, &QPushButton::clicked, this, [this] { guarded([this] { bBackClick(); }); });
  connect(next_, &QPushButton::clicked, this, [this] { guarded([this] { bNextClick(); }); });
  connect(finish_, &QPushButton::clicked, this, [this] { guarded([this] { bFinishClick(); }); });
  connect(cancel_, &QPushButton::clicked, this, [this] { bCancelClick(); });
  showPage(0);
}

TfrmImportWizard::~TfrmImportWizard() = default;

QWidget* TfrmImportWizard::buildFormatPage() {
  auto* page = new QWidget;
  page->setObjectName("Page0");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(pageTitle(0));
  proposal_ = new QLabel;
  proposal_->setObjectName("ProposalLabel");
  layout->addWidget(proposal_);
  auto* format = new QGroupBox(QStringLiteral("&Dateiformat"));
  auto* formatLayout = new QGridLayout(format);
  formatLayout->addWidget(new QLabel(QStringLiteral("Bitte wählen Sie die gewünschte Option")), 0, 0, 1, 2);
  delimited_ = new QRadioButton(QStringLiteral("Ge&trennt"));
  delimited_->setObjectName("Getrennt");
  fixed_ = new QRadioButton(QStringLiteral("&Fest"));
  fixed_->setObjectName("Fest");
  formatLayout->addWidget(delimited_, 1, 0);
  formatLayout->addWidget(new QLabel(QStringLiteral("Getrennt durch Komma oder Tab")), 1, 1);
  formatLayout->addWidget(fixed_, 2, 0);
  formatLayout->addWidget(new QLabel(QStringLiteral("In Spalten angeordnet")), 2, 1);
  formatLayout->setColumnStretch(1, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(format, 1);
  auto* startBox = new QVBoxLayout;
  auto* startLabel = new QLabel(QStringLiteral("Starte in &Zeile"));
  startLine_ = new QSpinBox;
  startLine_->setObjectName("StartLine");
  startLine_->setRange(0, 1);
  startLine_->setValue(1);
  startLabel->setBuddy(startLine_);
  startBox->addWidget(startLabel);
  startBox->addWidget(startLine_);
  startBox->addStretch(1);
  top->addLayout(startBox);
  layout->addLayout(top);
  previewLabel_ = new QLabel;
  previewLabel_->setObjectName("PreviewLabel");
  layout->addWidget(previewLabel_);
  filePreview_ = gridView("FilePreview");
  QFont courier = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  filePreview_->setFont(courier);
  fileModel_ = new FilePreviewModel(model_, this);
  filePreview_->setModel(fileModel_);
  layout->addWidget(filePreview_, 1);

  connect(delimited_, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    model_.setFormat(FileFormat::Delimited);
    ShowRecords();
  });
  connect(fixed_, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    model_.setFormat(FileFormat::FixedWidth);
    ShowRecords();
  });
  connect(startLine_, &QSpinBox::valueChanged, this, [this](int value) { model_.setStartLine(value); });
  return page;
}

QWidget* TfrmImportWizard::buildDelimiterPage() {
  auto* page = new QWidget;
  page->setObjectName("Page1");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(pageTitle(1));
  auto* intro = new QLabel(
      QStringLiteral("Sie müssen nun die Trennzeichen angeben. Die Änderungen werden im unteren Fenster sichtbar."));
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* group = new QGroupBox(QStringLiteral("&Trennzeichen"));
  auto* boxes = new QHBoxLayout(group);
  tab_ = new QCheckBox(QStringLiteral("&Tab"));
  semicolon_ = new QCheckBox(QStringLiteral("&Semikolon"));
  comma_ = new QCheckBox(QStringLiteral("&Komma"));
  blank_ = new QCheckBox(QStringLiteral("Bla&nk"));
  other_ = new QCheckBox(QStringLiteral("&Anderes"));
  otherChar_ = new QLineEdit;
  otherChar_->setObjectName("OtherChar");
  otherChar_->setMaxLength(1);
  otherChar_->setFixedWidth(otherChar_->fontMetrics().horizontalAdvance("WW") + 12);
  const char* names[] = {"Tab", "Semikolon", "Komma", "Blank", "Anderes"};
  QCheckBox* delimiterBoxes[] = {tab_, semicolon_, comma_, blank_, other_};
  for (int i = 0; i < 5; ++i) {
    delimiterBoxes[i]->setObjectName(names[i]);
    boxes->addWidget(delimiterBoxes[i]);
  }
  boxes->addWidget(otherChar_);
  boxes->addStretch(1);
  layout->addWidget(group);
  auto* options = new QGridLayout;
  ignore_ = new QCheckBox(QStringLiteral("&Ignoriere Consecutive Trennz."));
  ignore_->setObjectName("IgnoreConsecutive");
  firstRowNames_ = new QCheckBox(QStringLiteral("Erste Zeile enthält Feldnamen."));
  firstRowNames_->setObjectName("FirstRowNames");
  auto* qualifierLabel = new QLabel(QStringLiteral("&Text Bezeichner"));
  qualifier_ = new QComboBox;
  qualifier_->setObjectName("TextQualifier");
  qualifier_->addItems({QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("{none}")});
  qualifierLabel->setBuddy(qualifier_);
  options->addWidget(ignore_, 0, 0);
  options->addWidget(qualifierLabel, 0, 1);
  options->addWidget(qualifier_, 0, 2);
  options->addWidget(firstRowNames_, 1, 0);
  options->setColumnStretch(3, 1);
  layout->addLayout(options);
  fieldPreview_ = gridView("FieldPreview");
  layout->addWidget(previewCaption(fieldPreview_));
  fieldModel_ = new FieldGridModel(model_, false, this);
  fieldPreview_->setModel(fieldModel_);
  layout->addWidget(fieldPreview_, 1);

  for (QCheckBox* box : {tab_, semicolon_, comma_, blank_, other_, ignore_})
    connect(box, &QCheckBox::clicked, this, [this, box] { guarded([this, box] { ChangeDelimiterClick(box); }); });
  connect(qualifier_, &QComboBox::activated, this, [this] { guarded([this] { ChangeDelimiterClick(qualifier_); }); });
  connect(firstRowNames_, &QCheckBox::toggled, this, [this](bool on) { model_.delimiters().firstRowNames = on; });
  connect(otherChar_, &QLineEdit::textChanged, this, [this](const QString& text) {
    bool wanted = !text.isEmpty();
    if (other_->isChecked() != wanted) {
      other_->setChecked(wanted);
      guarded([this] { ChangeDelimiterClick(other_); });
    } else {
      guarded([this] { ChangeDelimiterClick(otherChar_); });
    }
  });
  return page;
}

QWidget* TfrmImportWizard::buildColumnPage() {
  auto* page = new QWidget;
  page->setObjectName("Page2");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(pageTitle(2));
  for (const char* text : {"Sie müssen nun die Feldbreite und Spaltentrennung festlegen",
                           "Um einen Feldmarker zu erzeugen, auf die gewünschte Stelle klicken",
                           "Um einen Feldmarker zu löschen, auf den Marker Doppelklicken",
                           "Um einen Feldmarker zu verschieben, anklicken und wegziehen"})
    layout->addWidget(new QLabel(QString::fromUtf8(text)));
  characterGrid_ = new CharacterGridView;
  layout->addWidget(previewCaption(characterGrid_));
  characterGrid_->horizontalHeader()->hide();
  characterGrid_->verticalHeader()->hide();
  characterGrid_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  characterGrid_->verticalHeader()->setDefaultSectionSize(characterGrid_->fontMetrics().height() + 4);
  characterGrid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  characterGrid_->horizontalHeader()->setMinimumSectionSize(4);
  characterGrid_->horizontalHeader()->setDefaultSectionSize(characterGrid_->fontMetrics().horizontalAdvance("X") + 2);
  characterGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  characterGrid_->setBreaks(&model_.breaks());
  characterModel_ = new CharacterGridModel(model_, this);
  characterGrid_->setModel(characterModel_);
  layout->addWidget(characterGrid_, 1);
  return page;
}

QWidget* TfrmImportWizard::buildTypePage() {
  auto* page = new QWidget;
  page->setObjectName("Page3");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(pageTitle(3));
  auto* formats = new QGroupBox(QStringLiteral("Feld-For&mate"));
  auto* formatLayout = new QHBoxLayout(formats);
  autoType_ = new QRadioButton(QStringLiteral("&Auto"));
  numberType_ = new QRadioButton(QStringLiteral("&Number"));
  textType_ = new QRadioButton(QStringLiteral("&Text"));
  skipType_ = new QRadioButton(QStringLiteral("&Skip (Kein Import)"));
  dateType_ = new QRadioButton(QStringLiteral("&Date"));
  dateOrder_ = new QComboBox;
  dateOrder_->setObjectName("DateOrder");
  for (const char* order : type_choice::kDateOrders) dateOrder_->addItem(order);
  const char* names[] = {"TypeAuto", "TypeNumber", "TypeText", "TypeSkip", "TypeDate"};
  QRadioButton* radios[] = {autoType_, numberType_, textType_, skipType_, dateType_};
  auto* group = new QButtonGroup(page);
  for (int i = 0; i < 5; ++i) {
    radios[i]->setObjectName(names[i]);
    group->addButton(radios[i]);
    formatLayout->addWidget(radios[i]);
  }
  formatLayout->addWidget(dateOrder_);
  formatLayout->addStretch(1);
  autoType_->setChecked(true);
  layout->addWidget(formats);
  typeGrid_ = gridView("TypeGrid");
  typeGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
  typeModel_ = new FieldGridModel(model_, true, this);
  typeGrid_->setModel(typeModel_);
  layout->addWidget(typeGrid_, 1);

  connect(typeGrid_, &QTableView::clicked, this, [this](const QModelIndex& index) { typeCellSelected(index.column()); });
  connect(autoType_, &QRadioButton::clicked, this, [this] { typeChoiceClicked(type_choice::kAuto); });
  connect(numberType_, &QRadioButton::clicked, this, [this] { typeChoiceClicked(type_choice::kNumber); });
  connect(textType_, &QRadioButton::clicked, this, [this] { typeChoiceClicked(type_choice::kText); });
  connect(skipType_, &QRadioButton::clicked, this, [this] { typeChoiceClicked(type_choice::kSkip); });
  connect(dateType_, &QRadioButton::clicked, this,
          [this] { typeChoiceClicked(type_choice::date(dateOrder_->currentText().toStdString())); });
  connect(dateOrder_, &QComboBox::activated, this, [this] {
    dateType_->setChecked(true);
    typeChoiceClicked(type_choice::date(dateOrder_->currentText().toStdString()));
  });
  return page;
}

void TfrmImportWizard::LoadFile(const std::filesystem::path& file, const std::string& applicationTitle) {
  model_.loadFile(file);
  {
    QSignalBlocker blockDelimited(delimited_), blockFixed(fixed_);
    if (model_.proposedFormat() == FileFormat::Delimited)
      delimited_->setChecked(true);
    else
      fixed_->setChecked(true);
  }
  ShowRecords();
  writeDelimiterControls();
  startLine_->setValue(1);
  proposal_->setText(q(model_.proposalText(applicationTitle)));
  previewLabel_->setText(q("Vorschau von " + model_.fileName()));
}

void TfrmImportWizard::ShowRecords() {
  fileModel_->reload();
  const int records = static_cast<int>(model_.lines().size());
  {
    QSignalBlocker block(startLine_);
    startLine_->setRange(0, std::max(records, 1));
    startLine_->setValue(std::clamp(model_.startLine(), 0, std::max(records, 1)));
  }
  QFontMetrics metrics(filePreview_->font());
  filePreview_->setColumnWidth(0, metrics.horizontalAdvance(QString::number(records)) + 10);
  int widest = 0;
  for (int i = 0; i < records && i < 2000; ++i)
    widest = std::max(widest, metrics.horizontalAdvance(fileModel_->data(fileModel_->index(i, 1), Qt::DisplayRole).toString()));
  filePreview_->setColumnWidth(1, widest + 10);
}

int TfrmImportWizard::currentPage() const { return notebook_->currentIndex(); }

void TfrmImportWizard::showPage(int page) {
  notebook_->setCurrentIndex(page);
  setWindowTitle(QStringLiteral("ASCII-Import Schritt %1 von 3").arg(page == 0 ? 1 : page == 3 ? 3 : 2));
  back_->setEnabled(page > 0);
  next_->setEnabled(page < 3);
  if (page == 2) characterGrid_->viewport()->update();
}

bool TfrmImportWizard::event(QEvent* e) {
  // Whenever the form becomes the active window it starts again on the first page.
  if (e->type() == QEvent::WindowActivate) showPage(0);
  return QDialog::event(e);
}

void TfrmImportWizard::readDelimiterControls() {
  DelimiterSettings& d = model_.delimiters();
  d.tab = tab_->isChecked();
  d.semicolon = semicolon_->isChecked();
  d.comma = comma_->isChecked();
  d.blank = blank_->isChecked();
  d.other = other_->isChecked();
  d.otherChar = otherChar_->text().toStdString();
  d.ignoreConsecutive = ignore_->isChecked();
  QString qualifier = qualifier_->currentText();
  d.qualifier = qualifier == QStringLiteral("{none}") ? std::string() : qualifier.toStdString();
  d.firstRowNames = firstRowNames_->isChecked();
}

void TfrmImportWizard::writeDelimiterControls() {
  const DelimiterSettings& d = model_.delimiters();
  tab_->setChecked(d.tab);
  semicolon_->setChecked(d.semicolon);
  comma_->setChecked(d.comma);
  blank_->setChecked(d.blank);
  other_->setChecked(d.other);
  QSignalBlocker block(otherChar_);
  if (d.other) otherChar_->setText(q(d.otherChar));
  ignore_->setChecked(d.ignoreConsecutive);
  qualifier_->setCurrentIndex(d.qualifier == "\"" ? 0 : d.qualifier == "'" ? 1 : 2);
}

void TfrmImportWizard::ChangeDelimiterClick(QObject* sender) {
  if (sender == blank_ && blank_->isChecked()) ignore_->setChecked(true);
  if (sender == other_ && !other_->isChecked()) {
    QSignalBlocker block(otherChar_);
    otherChar_->clear();
  }
  readDelimiterControls();
  BuildDelimitedPreview();
}

void TfrmImportWizard::BuildDelimitedPreview() {
  readDelimiterControls();
  ShowRecords();  // another qualifier takes the lines together into other records
  fieldModel_->setRows(model_.delimitedPreview());
  sizeColumns(fieldPreview_, fieldModel_, 16);
}

void TfrmImportWizard::BuildCharacterGrid() {
  showProgress(5);
  characterModel_->reload();
  showProgress(95);
  showProgress(-1);
  characterGrid_->viewport()->update();
}

void TfrmImportWizard::BuildTypeGrid() {
  if (model_.format() == FileFormat::Delimited) readDelimiterControls();
  model_.BuildTypeGrid();
  typeModel_->reload();
  sizeColumns(typeGrid_, typeModel_, typeGrid_->fontMetrics().horizontalAdvance("Date (WWW)") + 10);
  typeCellSelected(1);
}

void TfrmImportWizard::typeCellSelected(int column) {
  if (column < 1 || column > model_.fieldColumns()) return;
  typeModel_->setSelectedColumn(column);
  const std::string& choice = model_.typeChoice(column);
  switch (choice.empty() ? 'A' : choice[0]) {
    case 'N': numberType_->setChecked(true); break;
    case 'T': textType_->setChecked(true); break;
    case 'S': skipType_->setChecked(true); break;
    case 'D': {
      dateType_->setChecked(true);
      int order = dateOrder_->findText(q(type_choice::dateOrder(choice)));
      if (order >= 0) dateOrder_->setCurrentIndex(order);
      break;
    }
    default: autoType_->setChecked(true);
  }
  typeGrid_->viewport()->update();
}

void TfrmImportWizard::typeChoiceClicked(const std::string& choice) {
  int column = typeModel_->selectedColumn();
  if (column < 1 || column > model_.fieldColumns()) return;
  model_.setTypeChoice(column, choice);
  typeModel_->reload();
  sizeColumns(typeGrid_, typeModel_, typeGrid_->fontMetrics().horizontalAdvance("Date (WWW)") + 10);
}

void TfrmImportWizard::showProgress(int percent) {
  if (percent < 0) {
    progressPanel_->hide();
    return;
  }
  progressPanel_->show();
  gauge_->setValue(percent);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmImportWizard::bNextClick() {
  switch (currentPage()) {
    case 0:
      if (delimited_->isChecked()) {
        if (settings_.ResetOnNext) {
          model_.applyOptions(settings_.Options, settings_.OtherCh, settings_.TextQualifier);
          writeDelimiterControls();
        }
        BuildDelimitedPreview();
        showPage(1);
      } else {
        BuildCharacterGrid();
        showPage(2);
      }
      break;
    case 1:
    case 2:
      BuildTypeGrid();
      showPage(3);
      break;
    default: break;
  }
}

void TfrmImportWizard::bBackClick() {
  switch (currentPage()) {
    case 1: showPage(0); break;
    case 2:
      if (settings_.ResetOnNext) model_.breaks().clear();
      showPage(0);
      break;
    case 3: showPage(fixed_->isChecked() ? 2 : 1); break;
    default: break;
  }
}

void TfrmImportWizard::bFinishClick() {
  int page = currentPage();
  if (page == 0) {
    if (delimited_->isChecked())
      BuildDelimitedPreview();
    else
      BuildCharacterGrid();
  }
  if (page < 3) BuildTypeGrid();
  auto table = ResultTablePath(settings_.OutputPath, settings_.OutputName, model_.fileName());
  if (CreateResultTable(model_, *questions_, table)) accept();
}

void TfrmImportWizard::bCancelClick() {
  model_.breaks().clear();
  reject();
}

}  // namespace harvelo::tablekeeper::wizard
